#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: the gateway goes down after
# the login and comes back. The simulator closes its links and refuses connections ("refuse"):
# "W" turns red and the trader is told once, in a box, that the link was lost and that the
# program connects again; a BUY through the order panel then says that the link is down before
# any question, and nothing reaches the gateway. A buy stop listed on "Stop Limit" fires
# meanwhile: the page cannot ask the gateway and says its list may be out of date. The simulator
# listens again ("accept"): "W" turns green once the program has logged in again by itself
# ("RELOGIN"), the page asks again with no click and the fired stop leaves the standing stops
# with the out-of-date line, and a BUY placed then reaches the gateway. The broker stops: a BUY
# that fills keeps its "Sending..." window until the broker is back, then the window closes and
# the fill's "Order Done" notice comes. Then the link's one box through every step: every login
# dropped (lost, lost again, never back), the logins answered (back), down again (lost again),
# and the relogin refused ("S", suspended): the same box gives the reason at once, "W" is red, no
# order reaches the gateway, and the program closes after its OK.
# Screenshots go to <shots>; bare or under a window manager.
#
#   vexa-gateway-link.sh <bin folder> <peers script> <shots folder> [openbox|twm|xfwm4]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# The gateway light "W", the first of the three lights right of the order panel's "ID" box.
w_light=$(main_box 16 16 797 23)
# Shots of the main window until the light is all one colour (red or green), up to a limit (s).
await_light() {  # colour, what, seconds
  local lit=0
  local i
  for ((i = 0; i < ${3:-10} * 5; i++)); do
    import -window "$main" "$work/light.png"
    lit=$(count_colour "$work/light.png" "$w_light" "$1" 10)
    [ "$lit" -gt 60 ] && return 0
    pause 0.2
  done
  fail "$2 ($lit pixels of $1 on the light)"
}
# The program's message box (titled with the product), answered by its OK once looked at.
message_box() {  # shot name
  local box
  box=$(window '^VEXA 3\.2$')
  pause 0.5
  import -window "$box" "$shots/$1.png"
  xdotool windowfocus --sync "$box" key Return
  for _ in {1..50}; do
    xdotool search --onlyvisible --name '^VEXA 3\.2$' >/dev/null 2>&1 || return 0
    pause 0.1
  done
  fail "the box '$1' did not close"
}

# The order panel ready for A12345: HSIZ6 in the quote part (the entry takes it).
on_main 60 14
xdotool type --delay 20 HSIZ6
xdotool key Return
await_light "rgb(0,255,0)" "W is not green after the login"
import -window "$main" "$shots/link-up.png"

# A buy stop on HSIZ6 at 30000 (above the market: it waits) on the "Stop Limit" page, listed.
# The pale yellow of the list's out-of-date line is counted before, to tell when it shows.
stop_row=$(main_box 600 14 10 492)
on_main 262 170
pause 1
entries=$(sim_count 241)
enter_stop A12345
await_sim 241 "$entries" "the stop"
await_colour "$main" "$work/stop-listed.png" "$stop_row" "rgb(255,221,238)" 3 -gt 3000 ||
  fail "the stop is not listed ($count row pixels)"
yellow=$(count_colour "$work/stop-listed.png" "$(main_box 1024 770 0 0)" "rgb(255,255,225)" 0)

logins=$(sim_count 0)
bash "$peers" push "$work" refuse
await_light "rgb(255,0,0)" "W did not turn red when the gateway went down"
import -window "$main" "$shots/link-down.png"
message_box link-lost-box
echo "gateway down: W red, the trader told"

# A BUY while it is down: the box that says the link is down comes first, with no question
# (the deviation question and the confirmation would come before it); nothing reaches the
# gateway.
orders=$(sim_count 284)
on_main 740 55  # the account box
xdotool key ctrl+a
xdotool type --delay 20 A12345
xdotool key Tab
on_main 760 81  # PRICE
xdotool key ctrl+a
xdotool type --delay 20 30000
on_main 922 81  # QUANTITY
xdotool key ctrl+a
xdotool type --delay 20 1
on_main 751 161  # BUY
message_box link-down-order-box
shown '^(VEXA|Orders information)$'
[ "${#SHOWN[@]}" -eq 0 ] || fail "the BUY asked a question while the link was down"
[ "$(sim_count 284)" -eq "$orders" ] || fail "an order reached the gateway while it was down"
# Still down: "W" stays red while the program tries again.
await_light "rgb(255,0,0)" "W is not red while the gateway is down"
echo "the order said the link is down before any question; nothing was sent"

# The market reaches the stop: it fires at the gateway, its order fills and the reply comes
# through the broker; the page asks for its list, which fails at once while the link is down:
# the row stays, under the out-of-date line.
shown '^Order Done$'
notices=${#SHOWN[@]}
bash "$peers" push "$work" price HSIZ6 30000
done_windows_aside "$notices"
await_colour "$main" "$shots/stop-fired-while-down.png" "$(main_box 1024 770 0 0)" \
  "rgb(255,255,225)" 0 -gt $((yellow + 1000)) ||
  fail "the stop page does not say its list may be out of date ($count pale yellow pixels)"
echo "the stop fired while the link was down: the page says its list may be out of date"

queries=$(sim_count 243)
bash "$peers" push "$work" accept
await_light "rgb(0,255,0)" "W did not turn green after the gateway came back" 60
import -window "$main" "$shots/link-back.png"
[ "$(sim_count 0)" -gt "$logins" ] || fail "no login after the gateway came back"
sim_last 0 | grep -q '"RELOGIN"' || fail "the login after the return is not a relogin: $(sim_last 0)"
echo "gateway back: W green, logged in again"

# With no click, the recovery after the relogin has the page ask again: the fired stop is no
# longer listed as standing (the gateway lists it fired, greyed), and the out-of-date line goes
# with the answer.
await_sim 243 "$queries" "the stop-limit page's query after the relogin"
await_colour "$main" "$shots/stop-limit-after-relogin.png" "$stop_row" "rgb(255,221,238)" 3 -lt 100 ||
  fail "the stop fired during the outage is still listed as standing after the relogin ($count pixels)"
await_colour "$main" "$shots/stop-limit-after-relogin.png" "$(main_box 1024 770 0 0)" \
  "rgb(255,255,225)" 0 -lt $((yellow + 200)) ||
  fail "the out-of-date line stays after the relogin's answer ($count pale yellow pixels)"
echo "Stop Limit: the stop fired during the outage no longer stands after the relogin, with no click"

# An order after the return reaches the gateway.
order_panel BUY 30000
expect_sim 284 '"A12345"' "the BUY after the return"
import -window "$main" "$shots/order-after-return.png"
echo "the BUY after the return reached the gateway"

# The broker stops: a BUY that fills at once is answered by the gateway, but its reply is lost
# with the broker, and its progress window says "Sending...". The broker back, the program asks
# the gateway for the order books again: the window closes, and the fill that came back with
# them gets its "Order Done" notice, as a reply would have brought it.
broker="$(cd "$(dirname "$peers")/.." && pwd)/qmx/vexa-broker.sh"
shown '^Order Done$'
notices=" ${SHOWN[*]} "
bash "$broker" stop "$work/broker"
orders=$(sim_count 284)
send_from_panel BUY 30000
await_sim 284 "$orders" "the BUY while the broker is down"
# The confirmation closed by its OK, the progress window stays: no reply can come.
pause 3
import -window root "$shots/broker-down-sending.png"
shown '^Orders information$'
[ "${#SHOWN[@]}" -eq 1 ] ||
  fail "${#SHOWN[@]} progress windows while the broker is down, not the BUY's one"
progress=${SHOWN[0]}
echo "broker down: the BUY filled at the gateway, its window still says Sending..."
bash "$broker" restart "$work/broker"
done_id=""
for _ in {1..600}; do
  if ! xwininfo -id "$progress" 2>/dev/null | grep -q IsViewable; then
    shown '^Order Done$'
    for id in "${SHOWN[@]}"; do [[ "$notices" == *" $id "* ]] || done_id=$id; done
    [ -n "$done_id" ] && break
  fi
  kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
  pause 0.1
done
pause 1
import -window root "$shots/broker-back-done.png"
xwininfo -id "$progress" 2>/dev/null | grep -q IsViewable &&
  fail "the progress window still says Sending... 60 s after the broker came back"
[ -n "$done_id" ] || fail "no Order Done notice for the fill that came back with the recovery"
import -window "$done_id" "$shots/broker-back-order-done.png"
echo "broker back: the progress window closed and the fill's Order Done notice came"

# The link's box follows the link. Every login taken and its link closed at once ("login drop
# all"), the links dropped ("drop"): the box opens saying the link is lost, and says it is lost
# again after a login the link did not keep (or still lost); it never says "back". The logins
# answered again: it says "back" once the server has answered, and stays open. Down again while
# it is open ("refuse"): it says so. Listening again but refusing every login ("S"): it gives the
# reason at once, in place of the rest; its OK ends the program, no other box comes, "W" is red to
# the end and no order reaches the gateway. The program traces the box's words on its standard error.
box_says() { grep -a "VEXA: the link's box says: " "$work/vexa.err" | tail -1 | sed 's/.*box says: //'; }
await_box_says() {  # words the box holds, what, seconds
  local i
  for ((i = 0; i < ${3:-20} * 10; i++)); do
    [[ "$(box_says)" == *"$1"* ]] && return 0
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
    pause 0.1
  done
  fail "$2: the link's box says '$(box_says)'"
}
box_shot() {  # shot name
  pause 0.5
  import -window "$link_box" "$shots/$1.png"
}
orders=$(sim_count 284)
traced=$(grep -ac "the link's box says" "$work/vexa.err" || true)
logins=$(sim_count 0)
bash "$peers" push "$work" login drop all
bash "$peers" push "$work" drop
await_box_says "was lost. VEXA is connecting again" "the links dropped"
link_box=$(window '^VEXA 3\.2$')
box_shot link-box-lost
# A relogin whose link is closed at once: the box says the link is lost again, or still lost when
# the attempt saw the close before it counted the link back (a loaded machine); never back.
for ((i = 0; i < 300; i++)); do
  [ "$(sim_count 0)" -gt "$logins" ] && break
  pause 0.1
done
pause 2
await_box_says "was lost" "a relogin whose link was closed at once" 30
box_shot link-box-lost-again
[ "$(sim_count 0)" -gt "$logins" ] || fail "no relogin while every login is dropped"
grep -a "the link's box says" "$work/vexa.err" | tail -n +$((traced + 1)) | grep -q "is back" &&
  fail "the box said the link is back while every login was dropped"
echo "every login dropped: the box says the link is lost ($(box_says)), never back"

bash "$peers" push "$work" login answer
await_box_says "was lost and is back" "the logins answered again" 60
box_shot link-box-back
echo "the logins answered: the box says the link is back"

bash "$peers" push "$work" login refuse all S
bash "$peers" push "$work" refuse
await_box_says "was lost again" "down again while the box is open"
await_light "rgb(255,0,0)" "W did not turn red when the gateway went down again"
box_shot link-box-down-again
logins=$(sim_count 0)
bash "$peers" push "$work" accept
await_box_says "refused to log you in again" "the refused relogin" 60
box_shot relogin-refused-box
shown '^VEXA 3\.2$'
[ "${SHOWN[*]}" = "$link_box" ] || fail "the refusal is not told in the link's one box: ${SHOWN[*]}"
import -window "$main" "$work/light.png"
[ "$(count_colour "$work/light.png" "$w_light" "rgb(0,255,0)" 10)" -gt 60 ] &&
  fail "W is green though the relogin was refused"
echo "down again with the box open: it says so; the refused relogin's reason at once"
xdotool windowfocus --sync "$link_box" key Return
[ "$(sim_count 0)" -eq $((logins + 1)) ] || fail "the refused login was sent $(($(sim_count 0) - logins)) times"
sim_last 0 | grep -q '"RELOGIN"' || fail "the refused login is not a relogin: $(sim_last 0)"
for _ in {1..100}; do
  kill -0 "$vexa" 2>/dev/null || break
  shown '^VEXA 3\.2$'
  for id in "${SHOWN[@]}"; do
    [ "$id" = "$link_box" ] || fail "a second box after the refused relogin's"
  done
  pause 0.1
done
kill -0 "$vexa" 2>/dev/null && fail "VEXA did not close after the refused relogin's box"
wait "$vexa" || true
vexa=""
[ "$(sim_count 284)" -eq "$orders" ] || fail "an order reached the gateway after the refusal"
echo "relogin refused: told in the link's box, W red, the program closed"
