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
# the simulator answers it (a flat row). B67890 typed into the order panel's A/C box then has
# "Data,P/L" ask for and show B67890's figures in place of A12345's. A buy stop that the
# simulator's price reaches fires and stays in the "Stop Limit" list greyed as fired, also after
# its "Recover Order". Screenshots go to <shots>.
#
#   vexa-owned-boxes.sh <bin folder> <peers script> <shots folder> openbox|twm
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"
[ -n "$wm" ] || fail "a window manager must be named"

# The "Stop Limit" tab: a buy stop on HSIZ6 at 30000 (above the market: it waits) for A12345;
# Add asks "Are you sure?", whose OK sends it, and the page lists it.
on_main 262 170
pause 1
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
pause 0.5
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
pause 0.5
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

# B67890 typed into the order panel's A/C box while "Data,P/L" shows A12345: the page takes that
# account and asks the gateway for its figures; B67890 holds no position, so A12345's row goes,
# and the equity grid holds B67890's balance.
# The page empties its grid when it takes the account and asks for it: once the gateway has
# the query, a filled grid is B67890's.
grid=$(main_box 112 172 548 545)  # the equity grid's cells
balances=$(sim_count 240) positions=$(sim_count 168)
on_main 740 55  # the order panel's account box
xdotool key ctrl+a
xdotool type --delay 20 B67890
xdotool key Tab
await_sim 240 "$balances" "B67890's balances"
expect_sim 240 '"B67890"' "B67890's balances"
await_sim 168 "$positions" "B67890's positions"
expect_sim 168 '"B67890"' "B67890's positions"
await_colour "$main" "$shots/data-pl-b67890.png" "$(main_box 300 12 60 564)" "rgb(0,0,0)" 30 -lt 10 ||
  fail "A12345's row stays listed under B67890 ($count dark pixels)"
await_colour "$main" "$shots/data-pl-b67890.png" "$grid" "rgb(0,0,0)" 30 -gt 300 ||
  fail "Data,P/L shows no balance for B67890 ($count dark pixels in its grid)"
echo "Data,P/L: B67890 from the order panel, its figures asked and shown"

# A stop the market reaches fires at the gateway: its order goes in, and the gateway lists the
# stop as fired for the rest of the day: the "Stop Limit" list (the gateway's "SP" has the page
# ask again) shows it greyed "(Fired)", no longer as standing, also after "Recover Order".
on_main 262 170
pause 1
entries=$(sim_count 241)
enter_stop A12345
await_sim 241 "$entries" "the stop to fire"
await_colour "$main" "$shots/stop-limit-to-fire.png" "$(main_box 600 14 10 492)" "rgb(255,221,238)" 3 -gt 3000 ||
  fail "the stop to fire is not listed ($count row pixels)"
queries=$(sim_count 243)
shown=$(xdotool search --onlyvisible --name '^Order Done$' 2>/dev/null | wc -l) || true
bash "$peers" push "$work" price HSIZ6 30000
await_sim 243 "$queries" "the page's query after the stop fired"
# Its order fills at once: the "Order Done" window is moved aside, clear of the list.
done_windows_aside "$shown"
fired_row() {  # picture: its row no longer in a standing stop's colour, its text still there
  [ "$(count_colour "$1" "$(main_box 600 14 10 492)" "rgb(255,221,238)" 3)" -lt 100 ] &&
    [ "$(count_colour "$1" "$(main_box 600 14 10 492)" "rgb(0,0,0)" 30)" -gt 100 ]
}
for _ in {1..30}; do
  import -window "$main" "$shots/stop-limit-fired.png"
  fired_row "$shots/stop-limit-fired.png" && break
  pause 0.1
done
fired_row "$shots/stop-limit-fired.png" || fail "the fired stop is not listed as fired"
queries=$(sim_count 243)
on_main 419 428  # the page's Recover Order
await_sim 243 "$queries" "the stop-limit page's query"
pause 1
import -window "$main" "$shots/stop-limit-fired-recovered.png"
fired_row "$shots/stop-limit-fired-recovered.png" ||
  fail "the fired stop is not listed as fired after Recover Order"
echo "Stop Limit: the stop the market fired is listed as fired, also after Recover Order"
echo "PASS: the question stood above the stay-on-top amend window under $wm on $display in ${SECONDS} s; screenshots in $shots"
