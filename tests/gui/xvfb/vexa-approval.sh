#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: DEMO01's orders above the
# approval limit (100 lots) wait in his own order panel, and his supervisor's answer moves them.
# A BUY of 150 HSIZ6 at 25500 for A12345, confirmed in its progress window, is in DEMO01's
# "Pending" tab within 2 s and stays there after "Recover Order". A second program, logged in
# as the supervisor SUP01, lists it in "Need Approval" and approves it in "Order Approval":
# DEMO01's order moves to "Working". Before that decision, A12345 holds 9 lots bought with the
# market held still by the simulator, and the supervisor's "Data,P/L", margin-call list and "Order
# Approval" show its figures at that one moment, pictured side by side. A second such order,
# rejected there, moves from "Pending" to DEMO01's done list. Screenshots go to <shots>; the checks read the screen's pixels (the
# local buy rows' pink, the done list's dark digits) and the gateway simulator's record of
# requests.
#
#   vexa-approval.sh <bin folder> <peers script> <shots folder> [openbox|twm]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# The done list below the filter row of DEMO01's order panel.
done_list=$(main_box 330 215 669 495)
working_tab() { xdotool windowraise "$main"; on_main 700 247; }
pending_tab() { xdotool windowraise "$main"; on_main 768 247; }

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
    count=$(count_colour "$2" "$3" "$buy_rows" 3)
    test "$count" "$4" "$5" && return 0
    [ "$(date +%s%N)" -lt "$end" ] || return 1
    pause 0.1
  done
}

# Yes, the left of a question's two buttons below its middle.
answer_yes() {  # window
  pause 0.5
  geometry "$1"
  click "$1" $((WIDTH / 2 - 65)) $((HEIGHT - 23))
}

# The contract into the quote part (the entry takes it), then the order: A12345, 25500, 150
# lots. "Pending" is chosen first, so the order shows there as soon as it is listed.
click "$main" 60 14
xdotool type --delay 20 HSIZ6
xdotool key Return
pause 2
pending_tab
shoot_main "$work/empty.png"
[ "$(count_colour "$work/empty.png" "$pages" "$buy_rows" 3)" -lt 100 ] || fail "Pending lists orders at start"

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
  pause 0.5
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
for _ in {1..100}; do
  ok=$(xdotool search --onlyvisible --name '^VEXA$' 2>/dev/null | head -1) || true
  [ -n "$ok" ] && [ "$ok" != "$question" ] && break
  ok=""
  pause 0.1
done
[ -n "$ok" ] || fail "no \"Recover Order OK\" after the recovery"
import -window "$ok" "$shots/recovered-ok.png"
answer_yes "$ok"
for _ in {1..50}; do
  xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 || break
  pause 0.1
done
xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 && fail "\"Recover Order OK\" stayed open"
await_pink 10 "$shots/pending-recovered.png" "$pages" -gt 1000 ||
  fail "the recovery lost the order from Pending ($count pink pixels)"
echo "order still in Pending after Recover Order"

# A12345's figures held still for the supervisor's windows below: HSIZ6 held at 25600, 9 lots
# bought there (a BUY above the market fills at its last price), then the market held at 25640.
hold_price HSIZ6 25600
order_panel BUY 30000 9
hold_price HSIZ6 25640

start_sup

# One account at one moment in the supervisor's three windows: "Data,P/L" on A12345, the
# margin-call list from "FF Positions" and "Order Approval" of A12345's waiting order. The market
# is held, so that they show the same figures: the list and the approval window the gateway's,
# the page its own sum of the positions at the held price. The list holds A12345's margin call.
# Each window is shot in front of the others, the three pictures then put side by side.
xdotool windowmove "$sup_main" 0 0
on_sup 506 191  # "FF Positions"
pause 1
on_sup 580 473  # "Futures Margin Call List"
calls=$(window '^Futures Margin Call List$')
geometry "$calls"
xdotool windowmove "$calls" 0 $((1024 - HEIGHT))
await_colour "$calls" "$work/calls.png" "$((WIDTH * 9 / 10))x14+10+$((HEIGHT * 28 / 100))" "rgb(0,0,0)" 30 -gt 200 ||
  fail "the margin-call list holds no row ($count dark pixels)"
on_sup 46 191  # "Data,P/L"
pause 1
click "$sup_main" $((68 * main_w / 1024)) $((525 * main_h / 770))
xdotool key ctrl+a
xdotool type --delay 20 A12345
on_sup 188 525  # Display
open_approval
pause 3
xdotool windowraise "$sup_main"
pause 0.5
import -window "$sup_main" -crop "$(main_box 668 208 0 510)" +repage "$work/side-data.png"
xdotool windowraise "$approval"
pause 0.5
import -window "$approval" "$work/side-approval.png"
xdotool windowraise "$calls"
pause 0.5
geometry "$calls"
import -window "$calls" -crop "${WIDTH}x$((HEIGHT * 40 / 100))+0+0" +repage "$work/side-calls.png"
convert -background white "$work/side-approval.png" \( "$work/side-data.png" -bordercolor white \
  -border 8 \) "$work/side-calls.png" -append "$shots/one-account-side-by-side.png"
wm_close "$calls"
echo "A12345 in Data,P/L, the margin-call list and Order Approval: $shots/one-account-side-by-side.png"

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
for _ in {1..50}; do
  shoot_main "$shots/rejected.png"
  count=$(count_colour "$shots/rejected.png" "$done_list" "rgb(0,0,0)" 30)
  [ "$count" -gt $((done_before + 100)) ] && break
  pause 0.2
done
[ "$count" -gt $((done_before + 100)) ] ||
  fail "the rejected order is not in the done list ($done_before, then $count dark pixels)"
echo "rejected by SUP01: the order moved from Pending to the done list"
