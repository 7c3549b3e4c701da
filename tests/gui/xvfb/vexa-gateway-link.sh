#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: the gateway goes down after
# the login and comes back. The simulator closes its links and refuses connections ("refuse"):
# "W" turns red and the trader is told once, in a box, that the link was lost and that the
# program connects again; a BUY through the order panel then says that the link is down, and
# nothing reaches the gateway. The simulator listens again ("accept"): "W" turns green once the
# program has logged in again by itself ("RELOGIN"), and a BUY placed then reaches the gateway.
# Then the gateway goes down again and, listening again, refuses the relogin ("S", suspended):
# the trader is told why, "W" never turns green, no order reaches the gateway, and the program
# closes after the box.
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

logins=$(sim_count 0)
bash "$peers" push "$work" refuse
await_light "rgb(255,0,0)" "W did not turn red when the gateway went down"
import -window "$main" "$shots/link-down.png"
message_box link-lost-box
echo "gateway down: W red, the trader told"

# A BUY while it is down: the deviation question and the order's confirmation, then the box that
# says the link is down; nothing reaches the gateway.
orders=$(sim_count 284)
send_from_panel BUY 30000
message_box link-down-order-box
[ "$(sim_count 284)" -eq "$orders" ] || fail "an order reached the gateway while it was down"
# Still down: "W" stays red while the program tries again.
await_light "rgb(255,0,0)" "W is not red while the gateway is down"
echo "the order said the link is down; nothing was sent"

bash "$peers" push "$work" accept
await_light "rgb(0,255,0)" "W did not turn green after the gateway came back" 60
import -window "$main" "$shots/link-back.png"
[ "$(sim_count 0)" -gt "$logins" ] || fail "no login after the gateway came back"
sim_last 0 | grep -q '"RELOGIN"' || fail "the login after the return is not a relogin: $(sim_last 0)"
echo "gateway back: W green, logged in again"

# An order after the return reaches the gateway.
order_panel BUY 30000
expect_sim 284 '"A12345"' "the BUY after the return"
import -window "$main" "$shots/order-after-return.png"
echo "the BUY after the return reached the gateway"

# Down again, then listening but refusing every login: the box says why, and the program closes.
orders=$(sim_count 284)
bash "$peers" push "$work" login refuse all S
bash "$peers" push "$work" refuse
await_light "rgb(255,0,0)" "W did not turn red when the gateway went down again"
message_box link-lost-again-box
logins=$(sim_count 0)
bash "$peers" push "$work" accept
# "W" stays red until the refusal's box.
for ((i = 0; i < 150; i++)); do
  shown '^VEXA 3\.2$'
  [ ${#SHOWN[@]} -gt 0 ] && break
  import -window "$main" "$work/light.png"
  [ "$(count_colour "$work/light.png" "$w_light" "rgb(0,255,0)" 10)" -gt 60 ] &&
    fail "W turned green though the relogin was refused"
  pause 0.2
done
message_box relogin-refused-box
[ "$(sim_count 0)" -eq $((logins + 1)) ] || fail "the refused login was sent $(($(sim_count 0) - logins)) times"
sim_last 0 | grep -q '"RELOGIN"' || fail "the refused login is not a relogin: $(sim_last 0)"
for _ in {1..100}; do
  kill -0 "$vexa" 2>/dev/null || break
  pause 0.1
done
kill -0 "$vexa" 2>/dev/null && fail "VEXA did not close after the refused relogin's box"
wait "$vexa" || true
vexa=""
[ "$(sim_count 284)" -eq "$orders" ] || fail "an order reached the gateway after the refusal"
echo "relogin refused: told, W red, the program closed"
