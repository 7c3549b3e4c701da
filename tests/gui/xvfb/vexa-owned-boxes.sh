#!/usr/bin/env bash
# The real VEXA binary on a virtual display under a window manager, against the demo's peers: a
# question asked from a stay-on-top window stands above that window. On the "Stop Limit" page a
# buy stop is added; a double-click on its row opens the stay-on-top "Stop Limit" amend window,
# moved over the middle of the screen, where a box of no owner would open; its "Change" asks
# "Are you sure?", and a click at that box's "Yes" sends the gateway the withdraw of the stop and
# its replacement. Under openbox the window stack also shows the box above the amend window.
# The replacement, the only stop order left, is withdrawn through the amend window's "Cancel"
# and "Yes": it leaves the list (the time it took told) and stays gone after the page's "Recover Order". A
# BUY and a SELL that fill close out A12345's position, which the "Data,P/L" list then shows as
# the simulator answers it (a flat row). Screenshots go to <shots>.
#
#   vexa-owned-boxes.sh <bin folder> <peers script> <shots folder> openbox|twm
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"
[ -n "$wm" ] || fail "a window manager must be named"

# The "Stop Limit" tab: a buy stop on HSIZ6 at 30000 (above the market: it waits) for A12345;
# Add asks "Are you sure?", whose OK sends it, and the page lists it.
on_main 262 170
sleep 1
entries=$(sim_count 241) monitors=$(sim_count 105)
enter_stop A12345
await_sim 241 "$entries" "the stop"
await_sim 105 "$monitors" "the stop's monitor"
await_colour "$main" "$work/stop-limit.png" "$(main_box 600 14 10 492)" "rgb(255,221,238)" 3 -gt 3000 ||
  fail "the stop is not listed ($count row pixels)"
number=$(sim_last 105 | grep -o '"body":\["*[0-9]*' | grep -o '[0-9][0-9]*' || true)
[ -n "$number" ] || fail "the stop was not monitored: $(sim_last 105)"
echo "stop $number listed"

# Its row double-clicked: the amend window, stay-on-top, moved so that it covers the middle of
# the screen.
on_main 100 499 2
amend=$(window '^Stop Limit$')
geometry "$amend"
xdotool windowmove "$amend" $((640 - WIDTH / 2)) $((512 - HEIGHT / 2))
sleep 0.5
geometry "$amend"
[ "$X" -lt 640 ] && [ $((X + WIDTH)) -gt 640 ] && [ "$Y" -lt 512 ] && [ $((Y + HEIGHT)) -gt 512 ] ||
  fail "the amend window does not cover the middle of the screen: ${WIDTH}x${HEIGHT}+$X+$Y"
xprop -id "$amend" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE ||
  [ "$wm" = twm ] || fail "the amend window is not stay-on-top: $(xprop -id "$amend" _NET_WM_STATE)"
echo "amend window ${WIDTH}x${HEIGHT}+$X+$Y"

# "Change" (the second button of its right-hand column) asks "Are you sure?" in a box owned by
# the amend window.
withdraws=$(sim_count 107) entries=$(sim_count 241)
import -window "$amend" "$shots/stop-amend.png"
click "$amend" $((WIDTH - 50)) 52  # Change
question=$(window '^VEXA$')
owner=$(xprop -id "$question" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')
[ "$((owner))" = "$((amend))" ] || fail "the question's owner is $owner, not the amend window ($amend)"
if [ "$wm" = openbox ]; then
  stack=$(xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | while read -r w; do echo $((w)); done)
  above=$(grep -n "^$((question))\$" <<<"$stack" | cut -d: -f1)
  below=$(grep -n "^$((amend))\$" <<<"$stack" | cut -d: -f1)
  [ -n "$above" ] && [ -n "$below" ] && [ "$above" -gt "$below" ] ||
    fail "the question is not above the amend window in the stack (${above:-?} vs ${below:-?})"
fi
sleep 0.5
import -window root "$shots/stop-amend-question.png"
# "Yes", the left of its two buttons, clicked where it stands on the screen: only a box on top
# takes that click.
geometry "$question"
click "$question" $((WIDTH * 43 / 161)) $((HEIGHT * 65 / 79))  # Yes
await_sim 107 "$withdraws" "the withdraw of the changed stop"
sim_last 107 | grep -q "\"body\":\[\"*$number\"*,\"A12345\"" ||
  fail "the withdraw reached the gateway as: $(sim_last 107)"
await_sim 241 "$entries" "the changed stop's replacement"
expect_sim 241 '["A12345","HSIZ6",' "the changed stop's replacement"
echo "question answered: stop $number withdrawn and entered again"

# The replacement, now the only stop order, withdrawn through the amend window's "Cancel" and
# "Yes": it leaves the list (the time it took told) and stays gone after the page's "Recover Order".
await_colour "$main" "$work/stop-limit-replaced.png" "$(main_box 600 14 10 492)" "rgb(255,221,238)" 3 -gt 3000 ||
  fail "the replacement stop is not listed ($count row pixels)"
withdraw_first_stop 0 "$shots"

# A12345's open position closed out, as the "Data,P/L" page lists it.
close_out_position "$shots"
echo "PASS: the question stood above the stay-on-top amend window under $wm on $display in ${SECONDS} s; screenshots in $shots"
