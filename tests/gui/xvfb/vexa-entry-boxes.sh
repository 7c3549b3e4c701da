#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers: the boxes that keep an
# account in capitals, each given "a12345" typed in lower case, and two windows' looks. The
# margin table from the navigator, its Total Margin in dark red; the "Stop Limit" page, whose buy
# stop for the typed account reaches the gateway for A12345 and is listed under the headings
# "Condition" and "Enter Order", and whose A/C box takes the trader's saved nick name "ann" in
# lower case for A12345; the quick-trade ladder, whose buy for the typed account reaches
# the gateway for A12345; the local order panel, whose A/C box with "A/C" ticked lists that order
# (and none for "b67890"). The page's two stops are then withdrawn through the amend window's
# "Cancel" and "Yes", each leaving the list (the time it took told) and staying gone after "Recover Order";
# a stop the gateway refuses is told in a box that opens by itself, and the main window's prices
# keep changing behind it until its OK; a BUY and a SELL that fill close out A12345's position, which the "Data,P/L" list then shows
# as the simulator answers it (a flat row). The order ticket's SELL, refused and sent, leaves the
# main panel's account as it was; "ann" and Enter on both "FF Positions" sub-pages display
# A12345's page, and in the function-key settings window's Account box become A12345 ("zzz9" is
# told unknown). Screenshots go to <shots>; the checks read the simulator's record of requests
# and the screen's pixels.
#
#   vexa-entry-boxes.sh <bin folder> <peers script> <shots folder> [openbox|twm]

# The nick name "ann" for A12345, as the Settings page saves it in the user's own file.
before_login() {
  mkdir -p "$work/data/VEXA/DEMO01"
  printf '[Accounts]\nAccount_NickName_01=ann\nAccount_ID_01=A12345\n' \
    >"$work/data/VEXA/DEMO01/Setting.ini"
}
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# The margin table, the navigator's first choice. "Show All" lists every local contract in code
# order, HHIZ6 (margin 45200) first; a click on its row fills Contract, Margin and, with the
# quantity typed as 3, Total Margin (135600). Total Margin alone is written in dark red,
# RGB(123,0,0); Contract and Margin in black.
open_navigator
navigator_button 1
table=$(window '^Margin Table$')
pause 0.5
click "$table" 680 62  # "Show All"
pause 0.5
click "$table" 100 137  # the first row
type_into "$table" 680 456 3  # Quantity
total_box=190x22+93+486
await_colour "$table" "$shots/margin-table.png" "$total_box" "rgb(123,0,0)" 3 -gt 40 ||
  fail "Total Margin is not in dark red ($count pixels of RGB(123,0,0))"
geometry "$table"
red_elsewhere=$(($(count_colour "$shots/margin-table.png" "${WIDTH}x${HEIGHT}+0+0" "rgb(123,0,0)" 3) - count))
[ "$red_elsewhere" -eq 0 ] || fail "dark red outside Total Margin ($red_elsewhere pixels)"
for box in 190x22+93+445 190x22+337+445; do  # Contract, Margin
  black=$(count_colour "$shots/margin-table.png" "$box" "rgb(0,0,0)" 30)
  [ "$black" -gt 60 ] || fail "the clicked contract's $box box shows no black text ($black pixels)"
done
echo "margin table: Total Margin in RGB(123,0,0), $count pixels"
xdotool windowmove "$table" 1040 0

# The "Stop Limit" tab: a buy stop on HSIZ6 at 30000 (above the market: it waits) for the account
# typed as "a12345" in the A/C box; Add asks "Are you sure?", whose OK sends it. The gateway gets
# the stop for A12345, and the page lists it under its two headings: "Condition" over the
# condition's three columns, "Enter Order" from the fourth (A/C) on.
on_main 262 170
pause 1
stops_before=$(sim_count 241)
enter_stop a12345
await_sim 241 "$stops_before" "the stop for a12345"
expect_sim 241 '["A12345","HSIZ6",' "the stop for a12345"
await_colour "$main" "$shots/stop-limit.png" "$(main_box 600 14 10 492)" "rgb(255,221,238)" 3 -gt 3000 ||
  fail "the stop is not listed ($count row pixels)"
condition=$(count_colour "$shots/stop-limit.png" "$(main_box 60 16 8 455)" "rgb(0,0,0)" 40)
gap=$(count_colour "$shots/stop-limit.png" "$(main_box 120 16 75 455)" "rgb(0,0,0)" 40)
enter_order=$(count_colour "$shots/stop-limit.png" "$(main_box 80 16 200 455)" "rgb(0,0,0)" 40)
[ "$condition" -gt 50 ] && [ "$enter_order" -gt 50 ] && [ "$gap" -eq 0 ] ||
  fail "the list's headings: $condition, $gap and $enter_order dark pixels"
echo "stop for a12345 sent as A12345 and listed under Condition and Enter Order"

# The nick name typed in lower case: "ann" and Enter turn the A/C box into A12345, and a second
# stop (at 30100) reaches the gateway for A12345.
type_into "$main" 183 321 30100
type_into "$main" 470 281 ann
xdotool key Return
on_main 485 363  # Add
sure=$(window '^VEXA$')
geometry "$sure"
click "$sure" $((WIDTH / 2)) $((HEIGHT - 17))  # OK
await_sim 241 "$((stops_before + 1))" "the stop for the nick name ann"
expect_sim 241 '["A12345","HSIZ6",' "the stop for the nick name ann"
import -window "$main" "$shots/stop-limit-nickname.png"
echo "stop for the nick name ann sent as A12345: $(sim_last 241 | cut -c1-60)"

# The page's two stops for A12345 withdrawn one after the other through the amend window's
# "Cancel" and "Yes": each leaves the list (the time it took told), the last one the list empty, and the
# page's "Recover Order" brings neither back.
await_colour "$main" "$work/two-stops.png" "$(main_box 600 10 10 510)" "rgb(255,221,238)" 3 -gt 1500 ||
  fail "the second stop is not listed ($count row pixels)"
withdraw_first_stop 1 "$shots"
withdraw_first_stop 0 "$shots"

# A stop the gateway refuses (its trigger, and so its price, is negative): the box that says so
# opens by itself from the gateway's answer. While it stays open, the main window's quote lists
# of HSIZ6 (outside the box) keep changing: shots 3 s apart differ there, and the box stands in
# each. Its OK then closes it.
on_main 60 14  # the quote code
xdotool key ctrl+a
xdotool type --delay 20 HSIZ6
xdotool key Return
quotes=$(main_box 640 96 6 28)
await_colour "$main" "$work/quotes.png" "$quotes" "rgb(0,0,0)" 30 -gt 200 ||
  fail "the main window shows no prices of HSIZ6 ($count dark pixels)"
stops_before=$(sim_count 241)
enter_stop A12345 -5
await_sim 241 "$stops_before" "the stop at -5"
refused=""
for _ in {1..100}; do
  refused=$(xdotool search --onlyvisible --name '^VEXA$' 2>/dev/null | grep -vx "$sure" | head -1 || true)
  [ -n "$refused" ] && break
  pause 0.1
done
[ -n "$refused" ] || fail "no box told that the gateway refused the stop"
geometry "$main"
quotes_on_screen="$((640 * main_w / 1024))x$((96 * main_h / 770))+$((X + 6 * main_w / 1024))+$((Y + 28 * main_h / 770))"
quotes_bottom=$((Y + (28 + 96) * main_h / 770))
geometry "$refused"
[ "$Y" -gt "$quotes_bottom" ] || fail "the box ($X,$Y) covers the quote lists"
for shot in 0 1 2; do
  [ "$shot" = 0 ] || pause 3
  import -window root "$shots/refused-stop-box-$shot.png"
  convert "$shots/refused-stop-box-$shot.png" -crop "$quotes_on_screen" +repage "$work/quotes-$shot.png"
  xdotool search --onlyvisible --name '^VEXA$' 2>/dev/null | grep -qx "$refused" ||
    fail "the box closed by itself (shot $shot)"
done
for pair in "0 1" "1 2"; do
  read -r from to <<<"$pair"
  moved=$(compare -metric AE "$work/quotes-$from.png" "$work/quotes-$to.png" null: 2>&1 || true)
  [ "${moved%% *}" -gt 0 ] 2>/dev/null ||
    fail "the quote lists stood still behind the box from shot $from to shot $to ($moved)"
  echo "behind the box the quote lists changed from shot $from to shot $to: $moved pixels"
done
geometry "$refused"
click "$refused" $((WIDTH / 2)) $((HEIGHT - 17))  # OK
for _ in {1..50}; do
  xdotool search --onlyvisible --name '^VEXA$' 2>/dev/null | grep -qx "$refused" || break
  pause 0.1
done
! xdotool search --onlyvisible --name '^VEXA$' 2>/dev/null | grep -qx "$refused" ||
  fail "the box about the refused stop did not close on its OK"
echo "the box about the refused stop stayed open while the prices moved behind it"

# The quick-trade ladder, the navigator's third choice: HSIZ6 typed into its contract edit and
# "a12345" into its A/C box, each applied by Enter. Scrolled to its bottom, a click on the lowest
# Bid cell buys 25 steps below the market (the order rests); the progress window's OK sends it,
# and the gateway gets it for A12345.
open_navigator
navigator_button 3
quick=$(window '^Quick Trade')
type_into "$quick" 110 20 HSIZ6
xdotool key Return
await_ladder_prices "$quick" "$work/ladder.png"
type_into "$quick" 320 20 a12345
xdotool key Return
orders_before=$(sim_count 284)
geometry "$quick"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 10 --delay 50 5
pause 0.5
import -window "$quick" "$shots/quick-trade-account.png"
click "$quick" $((WIDTH * 28 / 100)) $((HEIGHT - 52))  # the lowest Bid cell
progress=$(window '^Orders information$')
geometry "$progress"
click "$progress" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
await_sim 284 "$orders_before" "the ladder's buy for a12345"
expect_sim 284 '["A12345","HSIZ6",' "the ladder's buy for a12345"
echo "ladder's buy for a12345 sent as A12345: $(sim_last 284 | cut -c1-60)"
xdotool windowmove "$quick" 1040 0

# The local order panel's A/C box below its Working list, and the "A/C" box beside it. Unticked,
# the list shows the ladder's order; "b67890" ticked lists none; "a12345", the tick cleared and
# set again, lists the order again.
working=$(main_box 320 150 672 278)
await_colour "$main" "$work/order-panel.png" "$working" "rgb(255,192,192)" 3 -gt 1500 ||
  fail "the ladder's order is not in the Working list ($count pink pixels)"
type_into "$main" 741 466 b67890
on_main 782 466  # "A/C" ticked
await_colour "$main" "$shots/order-panel-b67890.png" "$working" "rgb(255,192,192)" 3 -lt 100 ||
  fail "b67890 lists orders ($count pink pixels)"
type_into "$main" 741 466 a12345
on_main 782 466
on_main 782 466
await_colour "$main" "$shots/order-panel-a12345.png" "$working" "rgb(255,192,192)" 3 -gt 1500 ||
  fail "a12345 with A/C ticked lists no order ($count pink pixels)"
echo "order panel: a12345 with A/C ticked lists its order, $count pink pixels; b67890 none"

# A12345's open position closed out, as the "Data,P/L" page lists it.
close_out_position "$shots"
on_main 262 170  # back to "Stop Limit": the steps below find the tabs in its rows

# The order ticket ("+" beside QUANTITY) keeps its account to itself. The main panel on HSIZ6 and
# A12345, each applied by Enter; the ticket, moved to the screen's bottom left, given HSIZ6
# (Enter) and "B67890" (the ticket's box keeps what is typed) in its A/C box, left by Tab. SELL without a quantity is refused (its
# message closed by its OK), then SELL with 1 goes to the gateway for B67890; both times the main
# panel's A/C box and the holder's name beside it show what they showed before.
main_account=$(main_box 290 12 706 49)
type_into "$main" 730 31 HSIZ6
xdotool key Return
type_into "$main" 750 55 A12345
xdotool key Return
on_main 983 81  # "+"
ticket=$(window '^New Order')
geometry "$ticket"
xdotool windowmove "$ticket" 0 $((1024 - HEIGHT - 40))
pause 0.5
import -window "$main" "$work/main-a12345.png"
convert "$work/main-a12345.png" -crop "$main_account" +repage "$work/account-a12345.png"
same_account() {  # picture of the main window, crop of the region to match
  convert "$1" -crop "$main_account" +repage "$work/account-now.png"
  [ "$(compare -metric AE "$2" "$work/account-now.png" null: 2>&1 || true)" = 0 ]
}
type_into "$ticket" 155 21 HSIZ6
xdotool key Return
type_into "$ticket" 150 49 B67890
xdotool key Tab
click "$ticket" 155 194  # QUANTITY
xdotool key ctrl+a BackSpace
orders_before=$(sim_count 284)
click "$ticket" 200 270  # SELL
told=$(window '^VEXA$')
pause 0.5
import -window root "$shots/ticket-refused.png"
geometry "$told"
click "$told" $((WIDTH / 2)) $((HEIGHT - 17))  # OK
pause 0.5
[ "$(sim_count 284)" = "$orders_before" ] || fail "the ticket's SELL without a quantity was sent"
import -window "$main" "$shots/ticket-refused-main.png"
same_account "$shots/ticket-refused-main.png" "$work/account-a12345.png" ||
  fail "the refused SELL changed the main panel's account (ticket-refused-main.png)"
type_into "$ticket" 155 194 1
click "$ticket" 200 270  # SELL
progress=$(window '^Orders information$')
geometry "$progress"
click "$progress" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
await_sim 284 "$orders_before" "the ticket's SELL for B67890"
expect_sim 284 '["B67890","HSIZ6",' "the ticket's SELL for B67890"
pause 0.5
import -window "$main" "$shots/ticket-sold-main.png"
same_account "$shots/ticket-sold-main.png" "$work/account-a12345.png" ||
  fail "the ticket's SELL changed the main panel's account (ticket-sold-main.png)"
echo "ticket's SELL refused, then sent for B67890; the main panel stayed on A12345"

# "FF Positions", both sub-pages: the nick name "ann" typed in lower case and Enter take A12345
# and display its positions: the box shows its foreign account F012345, for which the gateway is
# asked; no "Can not find account number" shows. The main panel, put on B67890 first, follows the Enter to A12345, never
# to "ANN": its A/C box and holder's name read as they did for A12345.
type_into "$main" 750 55 b67890
xdotool key Return
on_main 505 170  # "FF Positions", in the upper row of tabs while "Stop Limit" is shown
for sub in 168 497; do  # the futures, then the options sub-page
  on_main "$sub" 210
  pause 0.5
  asked=$(grep -c F012345 "$work/sim.out" || true)
  type_into "$main" 335 236 ann
  xdotool key Return
  for _ in {1..100}; do
    [ "$(grep -c F012345 "$work/sim.out" || true)" -gt "$asked" ] && break
    pause 0.1
  done
  [ "$(grep -c F012345 "$work/sim.out" || true)" -gt "$asked" ] ||
    fail "\"ann\" and Enter on FF Positions ($sub) asked nothing for F012345"
  pause 1
  import -window "$main" "$shots/ff-positions-$sub.png"
  ! xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 ||
    fail "a message shows after \"ann\" and Enter on FF Positions ($sub)"
  same_account "$shots/ff-positions-$sub.png" "$work/account-a12345.png" ||
    fail "the main panel is not on A12345 after \"ann\" on FF Positions ($sub)"
  grep F012345 "$work/sim.out" | tail -1 | cut -c1-100
done
echo "FF Positions: \"ann\" and Enter displayed A12345 (F012345) on both sub-pages"
# The function-key settings window ("Set Function Key" on the F.Keys page), both its pages: "ann"
# and Enter in the Account box turn it into A12345 (the box, left for the Contract box, reads as
# it does with A12345 typed); "zzz9" and Enter tell "Can not find account number".
on_main 41 170  # "F.Keys", in the upper row of tabs while "FF Positions" is shown
pause 0.5
on_main 495 304  # "Set Function Key"
keys=$(window '^Function Key Settings$')
for page in 28 77; do  # the BUY, then the SELL page
  click "$keys" "$page" 14
  pause 0.5
  type_into "$keys" 660 131 ann
  xdotool key Return
  click "$keys" 670 75  # Contract
  pause 0.3
  import -window "$keys" "$shots/function-keys-ann-$page.png"
  type_into "$keys" 660 131 A12345
  click "$keys" 670 75
  pause 0.3
  import -window "$keys" "$work/function-keys-a12345.png"
  for shot in "$shots/function-keys-ann-$page.png" "$work/function-keys-a12345.png"; do
    convert "$shot" -crop 110x16+604+123 +repage "$shot.box.png"
  done
  [ "$(compare -metric AE "$shots/function-keys-ann-$page.png.box.png" \
        "$work/function-keys-a12345.png.box.png" null: 2>&1 || true)" = 0 ] ||
    fail "\"ann\" and Enter did not turn the function-key Account box ($page) into A12345"
  type_into "$keys" 660 131 zzz9
  xdotool key Return
  told=$(window '^VEXA [0-9.]*$')  # the settings windows' message box, titled with the version
  pause 0.5
  import -window root "$shots/function-keys-zzz9-$page.png"
  xdotool windowfocus --sync "$told" key Return  # OK
  pause 0.5
done
echo "function-key settings: \"ann\" became A12345 and \"zzz9\" was told on both pages"
echo "PASS: account boxes and the margin table on $display in ${SECONDS} s; screenshots in $shots"
