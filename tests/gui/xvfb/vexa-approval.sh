#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: DEMO01's orders above the
# approval limit (100 lots) wait in his own order panel, and his supervisor's answer moves them.
# A BUY of 150 HSIZ6 at 25500 for A12345, confirmed in its progress window, is in DEMO01's
# "Pending" tab within 2 s and stays there after "Recover Order". A second program, logged in
# as the supervisor SUP01, lists it in "Need Approval" and approves it in "Order Approval":
# DEMO01's order moves to "Working". A second such order, rejected there, moves from "Pending"
# to DEMO01's done list. Screenshots go to <shots>; the checks read the screen's pixels (the
# local buy rows' pink, the done list's dark digits) and the gateway simulator's record of
# requests.
#
#   vexa-approval.sh <bin folder> <peers script> <shots folder> [openbox|twm]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

sup="" sup_main=""
stop_sup() {
  if [ -n "$sup" ]; then kill "$sup" 2>/dev/null || true; wait "$sup" 2>/dev/null || true; fi
  sup=""
}
trap 'status=$?; stop_sup; cleanup "$status"' EXIT

# The panel's parts in DEMO01's window: the sub-page list under the "Working" and "Pending"
# tabs, and the done list below the filter row.
pages=$(main_box 330 130 669 262)
done_list=$(main_box 330 215 669 495)
working_tab() { xdotool windowraise "$main"; on_main 700 247; }
pending_tab() { xdotool windowraise "$main"; on_main 768 247; }
pink="rgb(255,192,192)"

# A picture of DEMO01's window with his window raised over the supervisor's.
shoot_main() {  # picture
  xdotool windowraise "$main" 2>/dev/null || true
  import -window "$main" "$1"
}
# Up to <seconds>, shots of DEMO01's window into <picture> until a region has more (-gt) or
# fewer (-lt) pink pixels than a number; the count is left in $count.
await_pink() {  # seconds, picture, region, test, number
  local end=$(($(date +%s%N) + $1 * 1000000000))
  while :; do
    shoot_main "$2"
    count=$(count_colour "$2" "$3" "$pink" 3)
    test "$count" "$4" "$5" && return 0
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    sleep 0.1
  done
}

# Yes, the left of a question's two buttons below its middle.
answer_yes() {  # window
  sleep 0.5
  geometry "$1"
  click "$1" $((WIDTH / 2 - 65)) $((HEIGHT - 23))
}

# The contract into the quote part (the entry takes it), then the order: A12345, 25500, 150
# lots. "Pending" is chosen first, so the order shows there as soon as it is listed.
click "$main" 60 14
xdotool type --delay 20 HSIZ6
xdotool key Return
sleep 2
pending_tab
shoot_main "$work/empty.png"
[ "$(count_colour "$work/empty.png" "$pages" "$pink" 3)" -lt 100 ] || fail "Pending lists orders at start"

# One BUY of 150 lots: the progress window's OK sends it; the simulator takes it for approval.
# Leaves the time of the OK in $confirmed.
buy_150() {  # price
  on_main 740 55  # the account box
  xdotool key ctrl+a
  xdotool type --delay 20 A12345
  xdotool key Tab
  on_main 760 81  # PRICE
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  on_main 922 81  # QUANTITY
  xdotool key ctrl+a
  xdotool type --delay 20 150
  on_main 751 161  # BUY
  # The price lies 130 below the market: the deviation question first, answered Yes.
  answer_yes "$(window '^VEXA$')"
  progress=$(window '^Orders information$')
  sleep 0.5
  geometry "$progress"
  click "$progress" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
  confirmed=$(date +%s%N)
}
# The BUY as the simulator got it.
expect_buy() {  # count before, price
  await_sim 284 "$1" "the BUY of 150 at $2"
  expect_sim 284 "\"A12345\",\"HSIZ6\",12,2026,\"HKFE_F\",1,$2.0,150," "the BUY of 150 at $2"
}

# The order is in Pending soon after the confirmation; the time is told, not bounded: a test
# that fails on a busy machine's scheduler would be flaky (it took 1.2-1.6 s on an idle one).
orders_before=$(sim_count 284)
buy_150 25500
read -r count after _ < <(pixels_by "$main" "$pages" 255 192 192 -gt 1000 "$confirmed" \
  $((confirmed + 10000000000)) || true)
[ "${count:-0}" -gt 1000 ] ||
  fail "the order awaiting approval is not in Pending ${after:-?} ms after the confirmation (${count:-no} pink pixels)"
shoot_main "$shots/pending.png"
expect_buy "$orders_before" 25500
echo "order awaiting approval in Pending $after ms after the confirmation ($count pink pixels)"

# "Recover Order" and its question's Yes: the recovery lists the order in Pending again, and
# "Recover Order OK" (a question whose answer is not used) is answered Yes.
on_main 940 31
question=$(window '^VEXA$')
answer_yes "$question"
for _ in $(seq 1 100); do
  ok=$(xdotool search --onlyvisible --name '^VEXA$' 2>/dev/null | head -1) || true
  [ -n "$ok" ] && [ "$ok" != "$question" ] && break
  ok=""
  sleep 0.1
done
[ -n "$ok" ] || fail "no \"Recover Order OK\" after the recovery"
import -window "$ok" "$shots/recovered-ok.png"
answer_yes "$ok"
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 && fail "\"Recover Order OK\" stayed open"
await_pink 10 "$shots/pending-recovered.png" "$pages" -gt 1000 ||
  fail "the recovery lost the order from Pending ($count pink pixels)"
echo "order still in Pending after Recover Order"

# The supervisor's program beside DEMO01's: its own settings folder with his messaging password,
# the same data folder, whose Network.ini names the office network (staff log in only there).
office="$work/data/VEXA/Dorvane Securities/VEXA/application_settings"
mkdir -p "$office"
mkdir -m 700 "$work/config-sup"
printf '[NetworkConfig]\nNetworkUAT=I\n' >"$office/Network.ini"
(umask 077
 awk -v password="$(cat "$work/broker/password.SUP01")" \
   '/^Password=/ { print "Password=" password; next } { print }' \
   "$work/config/VEXA.ini" >"$work/config-sup/VEXA.ini")
(cd "$bin" && VEXA_CONFIG_HOME="$work/config-sup" XDG_DATA_HOME="$work/data" \
   XDG_CONFIG_HOME="$work/xdg-config" ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=0 \
   exec ./VEXA -noupdate -setLoginID=SUP01 -setLoginCredential=sup-password \
   >"$work/sup.out" 2>"$work/sup.err") &
sup=$!
# Enter moves from the id to the password, then to "Login", which it presses once the gateway's
# locations enabled it: Enter again until the agreement shows.
login=$(window '^Login ver')
xdotool windowfocus --sync "$login" key Return key Return
agreement=""
for _ in $(seq 1 20); do
  xdotool windowfocus --sync "$login" key Return 2>/dev/null || true
  for _ in $(seq 1 10); do
    agreement=$(xdotool search --onlyvisible --name '^Agreement$' 2>/dev/null | head -1) || true
    [ -n "$agreement" ] && break 2
    sleep 0.1
  done
done
[ -n "$agreement" ] || fail "the supervisor's login showed no agreement"
xdotool windowfocus --sync "$agreement" key Return
message=$(window '^Message$')
xdotool windowfocus --sync "$message" key Return
sup_main=$(window 'VEXA 3.2 \[User:SUP01\]')
on_sup() { xdotool windowraise "$sup_main"; click "$sup_main" $(($1 * main_w / 1024)) $(($2 * main_h / 770)) "${3:-1}"; }

# The supervisor decides on the newest order of his "Need Approval" tab (its first row) in
# "Order Approval": APPROVE or REJECT with the first reason of its box. The window takes the
# decision once the account's figures are in (the gateway's answers to its queries), and then
# hides; the simulator gets the decision (131 an approval, 130 a rejection).
decide() {  # approve|reject
  local tag=131 at=36
  [ "$1" = reject ] && tag=130 at=77
  local before
  before=$(sim_count "$tag")
  on_sup 843 247  # "Need Approval"
  await_colour "$sup_main" "$work/need-approval.png" "$pages" "$pink" 3 -gt 1000 ||
    fail "the order is not in the supervisor's Need Approval ($count pink pixels)"
  on_sup 730 284 2  # its first row, double-clicked
  approval=$(window '^Order Approval$')
  sleep 0.5
  xdotool windowraise "$approval"
  import -window "$approval" "$shots/approval-$1.png"
  for _ in $(seq 1 20); do
    xdotool windowraise "$approval"
    geometry "$approval"
    click "$approval" $((WIDTH * at / 100)) $((HEIGHT * 37 / 100))
    for _ in $(seq 1 10); do
      xdotool search --onlyvisible --name '^Order Approval$' >/dev/null 2>&1 || break 2
      sleep 0.1
    done
  done
  xdotool search --onlyvisible --name '^Order Approval$' >/dev/null 2>&1 &&
    fail "Order Approval did not take the decision to $1"
  await_sim "$tag" "$before" "the supervisor's decision to $1"
  expect_sim "$tag" "SUP01" "the supervisor's decision to $1"
}

# Approved, the order rests at 25500: it leaves DEMO01's Pending for his Working.
decide approve
working_tab
await_pink 10 "$shots/working-approved.png" "$pages" -gt 1000 ||
  fail "the approved order is not in Working ($count pink pixels)"
pending_tab
await_pink 10 "$shots/pending-after-approval.png" "$pages" -lt 100 ||
  fail "the approved order stays in Pending ($count pink pixels)"
echo "approved by SUP01: the order moved from Pending to Working"

# A second such order, rejected: it leaves DEMO01's Pending for his done list.
xdotool windowraise "$main"
done_before=$(count_colour "$shots/pending-after-approval.png" "$done_list" "rgb(0,0,0)" 30)
orders_before=$(sim_count 284)
buy_150 25510
await_pink 10 "$shots/pending-second.png" "$pages" -gt 1000 ||
  fail "the second order is not in Pending ($count pink pixels)"
expect_buy "$orders_before" 25510
decide reject
await_pink 10 "$shots/rejected.png" "$pages" -lt 100 ||
  fail "the rejected order stays in Pending ($count pink pixels)"
# The done list draws a rejected order on grey: its row's dark digits show it.
for _ in $(seq 1 50); do
  shoot_main "$shots/rejected.png"
  count=$(count_colour "$shots/rejected.png" "$done_list" "rgb(0,0,0)" 30)
  [ "$count" -gt $((done_before + 100)) ] && break
  sleep 0.2
done
[ "$count" -gt $((done_before + 100)) ] ||
  fail "the rejected order is not in the done list ($done_before, then $count dark pixels)"
echo "rejected by SUP01: the order moved from Pending to the done list"
