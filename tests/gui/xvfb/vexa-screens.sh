#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers, driven by keys and clicks:
# the login dialog, then the live main window with a contract loaded, then a BUY through its
# progress window, then a contract picked by keys in the contract picker, then the foreign
# futures page with its quotes, then an order placed at the gateway in the local order panel,
# amended twice through "Change Order" opened by a double-click on its row, then picked there
# with a click and cancelled with a click on the panel's Cancel, then the market data page with
# its moving quote board, then the quick-trade ladder from the navigator with a contract typed
# into it, then the "Alert + SO" page with an alert that fires and its notice, then a fill whose
# done notice's OCO button leads to an OCO rule on the F.Keys page, whose pair goes out at once
# (the limit leg in the working list, the stop leg on "Stop Limit") and ends when the market
# rises through the limit leg (its fill withdraws the stop leg), then the page tabs by keys
# and the position list, and last an order from the ladder for an account typed and left by Tab,
# whose fill moves the ladder's Net.
# Screenshots go to <shots>; the checks read the window titles and the screen's pixels. With a
# window manager named (openbox or twm), it runs on the display as on a desktop, started before
# the program and ended after it.
#
#   vexa-screens.sh <bin folder> <peers script> <shots folder> [openbox|twm]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

# A contract into the quote part: "ID:" then Enter.
click "$main" 60 14
xdotool type --delay 20 HSIZ6
xdotool key Return
pause 3
import -window "$main" "$shots/main.png"
pause 1
import -window "$main" "$shots/main-later.png"

# What must be on screen: the lights green, BUY's pink and SELL's yellow, the depth list's
# shaded price row with red bid and blue ask digits, and prices that moved between the shots.
geom=$(identify -format "%wx%h" "$shots/main.png")
[ "$geom" = "1024x770" ] || [ "$geom" = "1190x950" ] || fail "main window is $geom"
green=$(count_colour "$shots/main.png" 1002x60+0+0 "rgb(0,255,0)" 5)
[ "$green" -gt 150 ] || fail "no green connection lights ($green pixels)"
red_digits=$(count_colour "$shots/main.png" 500x40+0+95 "rgb(194,7,5)" 20)
blue_digits=$(count_colour "$shots/main.png" 500x40+480+95 "rgb(10,9,191)" 20)
[ "$red_digits" -gt 40 ] || fail "no red bid prices in the depth list ($red_digits)"
[ "$blue_digits" -gt 40 ] || fail "no blue ask prices in the depth list ($blue_digits)"
buy=$(count_colour "$shots/main.png" 1002x80+600+110 "rgb(255,204,232)" 3)
sell=$(count_colour "$shots/main.png" 1002x80+600+110 "rgb(255,255,128)" 3)
[ "$buy" -gt 1000 ] && [ "$sell" -gt 1000 ] || fail "BUY/SELL not drawn ($buy, $sell)"
diff=$(compare -metric AE -crop 1002x80+0+40 "$shots/main.png" "$shots/main-later.png" null: 2>&1 || true)
echo "changed pixels in the quote lists between shots: $diff"

# BUY with the confirmation on (the default): A12345 typed into the order panel's account box,
# one lot at 20001 (below the market: it rests). The progress window asks; its OK sends the
# order, and the window closes on the gateway's reply.
on_main 740 55  # the account box
xdotool type --delay 20 A12345
xdotool key Tab
on_main 760 81  # PRICE
xdotool key ctrl+a
xdotool type --delay 20 20001
orders_before=$(sim_count 284)
# The working list's right-hand columns (BQ, AQ, A/C), clear of the popups in the screen's middle.
rows_box=$(main_box 160 150 835 280)
import -window "$main" "$work/before-buy.png"
on_main 751 161  # BUY
# 20001 lies far below the market: the deviation question comes first; Yes is the left of its
# two buttons below the middle.
deviation=$(window '^VEXA$')
pause 0.5
geometry "$deviation"
click "$deviation" $((WIDTH / 2 - 65)) $((HEIGHT - 23))
progress=$(window '^Orders information$')
pause 1
import -window "$progress" "$shots/progress.png"
# What it shows: "Buy" on the buy colour, the contract, the account and its holder.
[ "$(pixel "$shots/progress.png" 3 3)" = "srgb(255,204,232)" ] ||
  fail "the progress window is not on the buy colour: $(pixel "$shots/progress.png" 3 3)"
dark=$(count_colour "$shots/progress.png" 200x200+0+0 "rgb(0,0,0)" 30)
[ "$dark" -gt 800 ] || fail "the progress window shows no values ($dark dark pixels)"
# OK (left of Cancel at the bottom right) sends. The gateway records the request after its
# answer (which makes the progress window); the order's update through the broker fills the
# working list and ends the window: once both are seen, no progress window may be left.
geometry "$progress"
click "$progress" $((WIDTH - 137)) $((HEIGHT - 24))
await_sim 284 "$orders_before" "the BUY"
expect_sim 284 '"A12345","HSIZ6",12,2026,"HKFE_F",1,' "the BUY"
listed=0
for _ in {1..100}; do
  import -window "$main" "$work/after-buy.png"
  listed=$(compare -metric AE -crop "$rows_box" "$work/before-buy.png" "$work/after-buy.png" \
    null: 2>&1 || true)
  [ "${listed%% *}" -gt 100 ] 2>/dev/null && break
  pause 0.1
done
[ "${listed%% *}" -gt 100 ] 2>/dev/null || fail "the BUY did not show in the working list"
closed=0
for _ in {1..100}; do
  if ! xdotool search --onlyvisible --name '^Orders information$' >/dev/null 2>&1; then
    closed=1
    break
  fi
  pause 0.1
done
[ "$closed" = 1 ] || fail "the progress window stayed open after the reply"
cp "$work/after-buy.png" "$shots/bought.png"
echo "BUY confirmed in the progress window, sent, and the window closed on the reply"

# The contract picker behind the "S" beside the quote "ID:", driven by keys: "Show All" lists
# the demo market (HHIZ6 first, HHIF7 second); a click on the second row gives the list the focus,
# Up moves to HHIZ6; Escape leaves the picker open, Enter picks the row as OK does. The picked
# contract loads: its name shows beside the quote "ID:" and its prices move.
geometry "$main"
if [ "$WIDTH" -ge 1190 ]; then click "$main" 152 19; else click "$main" 130 15; fi
picker=$(window '^Search Contract$')
click "$picker" 290 56  # "Show All"
pause 0.5
click "$picker" 60 214  # the second row
xdotool key Up
pause 0.5
import -window "$picker" "$shots/picker.png"
xdotool key Escape
pause 0.5
xdotool search --onlyvisible --name '^Search Contract$' >/dev/null || fail "Escape closed the picker"
xdotool key Return
for _ in {1..50}; do
  xdotool search --onlyvisible --name '^Search Contract$' >/dev/null 2>&1 || break
  pause 0.1
done
xdotool search --onlyvisible --name '^Search Contract$' >/dev/null 2>&1 && fail "Enter did not pick"
# The contract's name beside the quote "ID:" changes from HSIZ6's to HHIZ6's (the topic itself
# may be subscribed already by another page, so the broker's log cannot tell).
if [ "$WIDTH" -ge 1190 ]; then name_box=290x19+238+6; else name_box=250x16+205+6; fi
renamed=0
for _ in {1..50}; do
  pause 0.1
  import -window "$main" "$work/picked-name.png"
  renamed=$(compare -metric AE -crop "$name_box" "$shots/main-later.png" "$work/picked-name.png" \
    null: 2>&1 || true)
  [ "${renamed%% *}" -gt 10 ] 2>/dev/null && break
done
[ "${renamed%% *}" -gt 10 ] 2>/dev/null || fail "the picked HHIZ6 did not load (name unchanged)"
pause 1
import -window "$main" "$shots/picked.png"
moved=0
for _ in {1..20}; do
  pause 0.5
  import -window "$main" "$work/picked-later.png"
  moved=$(compare -metric AE -crop 1002x80+0+40 "$shots/picked.png" "$work/picked-later.png" \
    null: 2>&1 || true)
  [ "${moved%% *}" != "0" ] && break
done
[ "${moved%% *}" != "0" ] || fail "the picked contract's prices did not move"
echo "picked HHIZ6 by keys; changed pixels in its quote lists: $moved"

# The "Foreign Futures" tab: the first market's futures with their quotes once prices are on.
click "$main" 249 190
pause 1
click "$main" 313 276
pause 3
import -window "$main" "$shots/foreign-futures.png"
rows=$(count_colour "$shots/foreign-futures.png" 650x380+8+325 "rgb(0,0,0)" 30)
[ "$rows" -gt 300 ] || fail "no foreign futures rows with quotes ($rows dark pixels)"

# An order placed at the gateway for A12345 by DEMO01 (the simulator's burst of one resting buy)
# comes back through the broker into the local order panel's Working list, drawn in the local
# buy rows' pink, in the right part of the window where the panel sits.
geometry "$main"
panel="$((WIDTH * 35 / 100))x$((HEIGHT * 45 / 100))+$((WIDTH * 65 / 100))+$((HEIGHT * 30 / 100))"
import -window "$main" "$work/before-order.png"
pink_before=$(count_colour "$work/before-order.png" "$panel" "rgb(255,192,192)" 3)
bash "$peers" push "$work" "burst A12345 HSIZ6 1 10 DEMO01"
await_colour "$main" "$shots/local-order.png" "$panel" "rgb(255,192,192)" 3 -gt $((pink_before + 1000)) ||
  fail "no placed order in the local panel ($pink_before, then $count pink pixels)"
pink=$count
echo "placed order in the local panel: $pink_before, then $pink pink pixels"

# That order (the newest, on the Working list's first row, at price 1) amended twice through
# "Change Order": a double-click on its row opens the window, a click in its Price and the new
# price typed, its Change sends the amend. The simulator gets the cancel of the order, then its
# re-input at the new price, which comes back as the list's first row; the window closes. The
# second double-click must open the window again (under a window manager it once never opened
# again after the first amend).
first_row=$(main_box 350 14 650 277)
amends=0
for price in 2 3; do
  cancels_before=$(sim_count 153)
  inputs_before=$(sim_count 259)
  import -window "$main" "$work/before-amend.png"
  amend_window "$price" "amend-$price"
  click "$amend" $((WIDTH * 50 / 274)) $((HEIGHT * 294 / 316))  # Change, the left button
  await_sim 259 "$inputs_before" "the amend to $price"
  inputs=$(sim_count 259)
  cancels=$(sim_count 153)
  [ "$cancels" -eq $((cancels_before + 1)) ] || fail "amend to $price sent $((cancels - cancels_before)) cancels"
  [ "$inputs" -eq $((inputs_before + 1)) ] || fail "amend to $price sent $((inputs - inputs_before)) new orders"
  expect_sim 259 "\"A12345\",\"HSIZ6\",12,2026,\"HKFE_F\",1,$price.0,1," "the amend to $price"
  for _ in {1..50}; do
    xdotool search --onlyvisible --name '^Change Order$' >/dev/null 2>&1 || break
    pause 0.1
  done
  xdotool search --onlyvisible --name '^Change Order$' >/dev/null 2>&1 && fail "Change left the window open"
  # The re-input's row, pink with its new price, before the next double-click.
  changed=0 row_pink=0
  for _ in {1..50}; do
    import -window "$main" "$work/after-amend.png"
    changed=$(compare -metric AE -crop "$first_row" "$work/before-amend.png" "$work/after-amend.png" \
      null: 2>&1 || true)
    row_pink=$(count_colour "$work/after-amend.png" "$first_row" "rgb(255,192,192)" 3)
    [ "${changed%% *}" -gt 20 ] 2>/dev/null && [ "$row_pink" -gt 1500 ] && break
    pause 0.2
  done
  [ "${changed%% *}" -gt 20 ] 2>/dev/null && [ "$row_pink" -gt 1500 ] ||
    fail "the amended order did not come back in the list (${changed%% *} pixels changed, $row_pink pink)"
  amends=$((amends + 1))
done
cp "$work/after-amend.png" "$shots/amended.png"
echo "amended twice through Change Order: $amends cancels and re-inputs at 2 and 3"

# That order (the newest, on the Working list's first row, at price 1) picked with a click and
# cancelled with a click on the panel's "Cancel": the press takes the focus from the list, and
# "Change Order" opens for the picked order with the focus on its own Cancel, which sends the
# cancel. The simulator gets one cancel of that order; its row leaves the list, the BUY at
# 20001 stays.
cancels_before=$(sim_count 153)
on_main 730 284  # the first Working row
pause 0.5
import -window "$main" "$shots/cancel-before.png"
on_main 959 247  # the panel's Cancel
amend=$(window '^Change Order$')
pause 0.5
import -window "$amend" "$shots/cancel-change-order.png"
geometry "$amend"
click "$amend" $((WIDTH * 136 / 274)) $((HEIGHT * 294 / 316))  # its Cancel, the middle button
await_sim 153 "$cancels_before" "the panel's Cancel"
cancels=$(sim_count 153)
[ "$cancels" -eq $((cancels_before + 1)) ] || fail "the panel's Cancel sent $((cancels - cancels_before)) cancels"
cancelled=$(sim_last 153 | sed -n 's/^{"body":\[\([0-9]*\),.*/\1/p')
[ -n "$cancelled" ] || fail "no order number in the cancel: $(sim_last 153)"
await_colour "$main" "$shots/cancel-after.png" "$panel" "rgb(255,192,192)" 3 -lt $((pink - 1000)) ||
  fail "the cancelled order stays in the Working list ($pink, then $count pink pixels)"
left=$count
[ "$left" -gt 1000 ] || fail "the BUY at 20001 left the Working list too ($left pink pixels)"
pause 1
[ "$(sim_count 153)" -eq $((cancels_before + 1)) ] || fail "more than one cancel"
echo "cancelled from the panel with the mouse: one cancel of order $cancelled; $pink, then $left pink pixels"

# The "Data,P/L" tab: the quote board of the first default set, every row priced (dark digits
# in the Last column) and its prices moving between shots.
click "$main" 36 190
pause 2
import -window "$main" "$shots/data-page.png"
board=655x75+3+265
last_digits=$(count_colour "$shots/data-page.png" 60x75+390+265 "rgb(0,0,0)" 30)
[ "$last_digits" -gt 120 ] || fail "the quote board's rows have no last prices ($last_digits)"
changed=0
for _ in {1..20}; do
  pause 0.5
  import -window "$main" "$work/data-page-later.png"
  changed=$(compare -metric AE -crop "$board" "$shots/data-page.png" "$work/data-page-later.png" \
    null: 2>&1 || true)
  [ "${changed%% *}" != "0" ] && break
done
[ "${changed%% *}" != "0" ] || fail "the quote board's prices did not move"
cp "$work/data-page-later.png" "$shots/data-page-later.png"
echo "quote board: changed pixels between shots: $changed"

# The quick-trade ladder: "Quick Open" drops the navigator under it, its "Quick Trade" opens the
# ladder on the main panel's contract (HHIZ6, picked above) and hides the navigator again. Keys
# then load HSIZ6 in the ladder's contract edit: Enter applies the code, the ladder starts over
# (its title naming HSIZ6) and the window stays open. The ladder then shows
# HSIZ6's prices between its pink bid and yellow ask cells, the centre row grey or dark.
open_navigator
import -window root "$work/with-navigator.png"
geometry "$navigator"
convert "$work/with-navigator.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/navigator.png"
navigator_button 3  # "Quick Trade"
quick=$(window '^Quick Trade')
xdotool search --onlyvisible --pid "$vexa" 2>/dev/null | grep -qx "$navigator" &&
  fail "the navigator stayed after its choice"
name=$(xdotool getwindowname "$quick")
case "$name" in *HHIZ6*) ;; *) fail "the ladder opened on '$name', not the main panel's HHIZ6" ;; esac
type_into "$quick" 110 20 HSIZ6  # its contract edit
xdotool key Return
for _ in {1..50}; do
  name=$(xdotool getwindowname "$quick" 2>/dev/null || true)
  case "$name" in "Quick Trade - HSIZ6"*) break ;; esac
  pause 0.1
done
case "$name" in
  "Quick Trade - HSIZ6"*) ;;
  *) fail "Enter did not apply HSIZ6 in the ladder ('$name')" ;;
esac
xdotool search --onlyvisible --name '^Quick Trade - HSIZ6' >/dev/null || fail "Enter closed the ladder"
await_ladder_prices "$quick" "$shots/quick-trade.png"
digits=$count
all="${WIDTH}x${HEIGHT}+0+0"
pink=$(count_colour "$shots/quick-trade.png" "$all" "rgb(252,194,192)" 3)
yellow=$(count_colour "$shots/quick-trade.png" "$all" "rgb(255,253,189)" 3)
centre=$(($(count_colour "$shots/quick-trade.png" "$all" "rgb(220,220,220)" 2) +
          $(count_colour "$shots/quick-trade.png" "$all" "rgb(100,107,48)" 3)))
[ "$pink" -gt 5000 ] && [ "$yellow" -gt 5000 ] || fail "ladder cells not drawn ($pink, $yellow)"
[ "$centre" -gt 2000 ] || fail "no centre row in the ladder ($centre)"
echo "quick-trade ladder: HSIZ6 typed, $digits dark price pixels"
# The ladder stays open, off the main window, for the pages that follow.
xdotool windowmove "$quick" 1040 0
pause 0.5

# The "Alert + SO" tab: two alerts on the loaded HHIZ6 (about 9128) for A12345, each confirmed
# with "Yes": last <= 1000 stays listed, last >= 9000 fires at the next price and opens its notice
# ("Alert"), which is moved off the alert list for the shot.
click "$main" 146 171
pause 1
add_alert() {  # limit price; the Compare combo is left on "<=" or moved one down to ">="
  [ "$2" = ">=" ] && { click "$main" 157 331; pause 0.5; xdotool key Down Return; }
  type_into "$main" 157 371 "$1"
  type_into "$main" 157 411 A12345
  click "$main" 157 437
  local confirm
  confirm=$(window '^VEXA$')
  geometry "$confirm"
  click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
  for _ in {1..50}; do
    xdotool search --onlyvisible --name '^VEXA$' >/dev/null 2>&1 || break
    pause 0.1
  done
}
add_alert 1000 "<="
add_alert 9000 ">="
notice=$(window '^Alert$')
geometry "$main"
xdotool windowmove "$notice" $((X + 340)) $((Y + 560))
pause 1
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/alert-notice.png"
# The page's olive titles, the notice's wheat background, and the alert left in the list.
titles=$(count_colour "$shots/alert-notice.png" 660x40+0+200 "rgb(130,132,17)" 10)
wheat=$(count_colour "$shots/alert-notice.png" "${WIDTH}x${HEIGHT}+0+0" "rgb(245,222,179)" 3)
listed=$(count_colour "$shots/alert-notice.png" 300x24+12+500 "rgb(0,0,0)" 30)
[ "$titles" -gt 200 ] || fail "the alert page is not shown ($titles title pixels)"
[ "$wheat" -gt 20000 ] || fail "no alert notice ($wheat background pixels)"
[ "$listed" -gt 50 ] || fail "the alert that did not fire is not listed ($listed dark pixels)"
echo "alert page with a notice: $titles title, $wheat notice and $listed list pixels"

# A fill and its OCO rule: the market comes down to the BUY resting at 20001, whose fill opens
# the "Order Done" notice with its "OCO" button; a click opens "Input OCO Order" for the fill and
# closes the notice. OCO ticked, Confirm and "Yes" store the rule in OrderRule.ini, and the
# F.Keys page lists it.
bash "$peers" push "$work" "price HSIZ6 20001"
done_notice=$(window '^Order Done$')
pause 0.5
import -window "$done_notice" "$shots/done-notice.png"
geometry "$done_notice"
green=$(count_colour "$shots/done-notice.png" "${WIDTH}x40+0+0" "rgb(0,255,0)" 3)
[ "$green" -gt 300 ] || fail "the done notice shows no OCO button ($green green pixels)"
# The limit leg 6000 above the fill: 26001, above the market (about 25630), where it rests.
confirm_oco_wizard "$done_notice" 6000 oco-wizard
stops_before=$(sim_count 241) orders_before=$(sim_count 284) withdrawals_before=$(sim_count 107)
click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
# The rule acts at once, its order being done (1 lot at 20001; the stop's difference is the
# wizard's 1% of that, 200, without markup): a SELL stop order the gateway keeps, trigger and
# price 19801, and the SELL limit at 26001 go out without another question or click.
await_sim 241 "$stops_before" "the OCO's stop leg"
expect_sim 241 '"A12345","HSIZ6",12,2026,"HKFE_F",0,19801.0,1,' "the OCO's stop leg"
expect_sim 105 '19801' "the OCO's stop trigger"
await_sim 284 "$orders_before" "the OCO's limit leg"
expect_sim 284 '"A12345","HSIZ6",12,2026,"HKFE_F",0,26001.0,1,' "the OCO's limit leg"
xdotool search --onlyvisible --name '^Orders information$' >/dev/null 2>&1 &&
  fail "an OCO leg asked for a confirmation"
pause 1
import -window "$main" "$shots/oco-legs-working.png"
rules="$work/data/VEXA/DEMO01/OrderRule.ini"
for _ in {1..50}; do
  grep -q '^ORDER_Contract_1=HSIZ6' "$rules" 2>/dev/null && break
  pause 0.1
done
grep -q '^ORDER_Contract_1=HSIZ6' "$rules" 2>/dev/null || fail "no OCO rule in OrderRule.ini"
grep -q '^ORDER_Account_1=A12345' "$rules" || fail "the OCO rule's account: $(cat "$rules")"
xdotool windowmove "$notice" 1040 700  # the alert's notice, off the page
click "$main" 41 190  # F.Keys, in the lower row of tabs after "Alert + SO"
pause 1
import -window "$main" "$shots/fkeys-oco.png"
# The page's "OCO Order" list: one row in its wheat colour.
oco_row=$(count_colour "$shots/fkeys-oco.png" "$(main_box 320 14 14 566)" "rgb(255,228,179)" 3)
[ "$oco_row" -gt 1500 ] || fail "the F.Keys page lists no OCO rule ($oco_row row pixels)"
echo "OCO rule from the done notice: $(grep -c '^ORDER_' "$rules") lines in OrderRule.ini"
for _ in {1..50}; do
  grep -q '^ORDER_Legs_State_1=2' "$rules" && break
  pause 0.1
done
grep -q '^ORDER_Legs_State_1=2' "$rules" || fail "the OCO's legs not kept as placed: $(cat "$rules")"
# Both legs listed: the limit leg in the working list (above), the stop leg on "Stop Limit",
# beside "F.Keys" in the row of tabs next to the page since F.Keys was picked. A buy stop of the
# trader's own (at 30000, above the market: it waits) is added there first, so that the list
# always holds a stop order: the simulator answers a recovery without any with nothing, which
# the program takes for a query that failed and keeps the list as it was.
click "$main" 262 190
pause 1
enter_stop A12345
stop_rows=$(main_box 600 34 10 492)
# The OCO's sell stop's row is ivory, the buy stop's pink.
for _ in {1..50}; do
  import -window "$main" "$shots/oco-legs-stop-limit.png"
  ivory=$(count_colour "$shots/oco-legs-stop-limit.png" "$stop_rows" "rgb(255,255,240)" 1)
  pink=$(count_colour "$shots/oco-legs-stop-limit.png" "$stop_rows" "rgb(255,221,238)" 3)
  [ "$ivory" -gt 3000 ] && [ "$pink" -gt 3000 ] && break
  pause 0.2
done
[ "$ivory" -gt 3000 ] && [ "$pink" -gt 3000 ] ||
  fail "the OCO's stop leg and the buy stop are not both listed ($ivory ivory, $pink pink pixels)"
# Back to F.Keys, in the row of tabs next to the page: the rule shows its legs placed.
click "$main" 41 190
pause 1
import -window "$main" "$shots/fkeys-oco-placed.png"
echo "OCO legs placed and listed: the limit leg working, the stop leg on Stop Limit"
# The page tabs by keys. The click on "F.Keys" above left the focus on the tab bar: Tab leaves
# it for the page and Shift+Tab comes back, then Left six times walks back to "Data,P/L", whose
# olive "Market Data" title shows; Right shows "Option" without it, and Left "Data,P/L" again.
olive_title() {
  count_colour "$1" "$(main_box 120 24 0 202)" "rgb(130,132,17)" 10
}
tab_key() {  # key, then a shot of the main window into <name>.png
  xdotool key "$1"
  pause 1
  import -window "$main" "$shots/$2.png"
}
xdotool windowfocus --sync "$main"
xdotool key Tab
pause 0.3
xdotool key shift+Tab
pause 0.3
for _ in 1 2 3 4 5; do xdotool key Left; pause 0.2; done
tab_key Left tabs-keys-data
[ "$(olive_title "$shots/tabs-keys-data.png")" -gt 150 ] || fail "Left did not walk back to Data,P/L"
tab_key Right tabs-keys-option
[ "$(olive_title "$shots/tabs-keys-option.png")" -lt 20 ] || fail "Right did not show the Option page"
tab_key Left tabs-keys-data-again
[ "$(olive_title "$shots/tabs-keys-data-again.png")" -gt 150 ] || fail "Left did not show Data,P/L again"
echo "page tabs switched by Tab, Shift+Tab, Left and Right"

# The position list of "Data,P/L" for A12345, whose BUY filled at 20001 above: the five-digit
# price shows whole in "Bought" as in "Net Price" (right-aligned, the same pixels).
on_main 60 524  # the position part's A/C
xdotool key ctrl+a
xdotool type --delay 20 A12345
on_main 182 524  # Display
await_colour "$main" "$shots/positions.png" "$(main_box 68 14 179 554)" "rgb(0,0,0)" 30 -gt 40 ||
  fail "no position of A12345 in the Data,P/L list ($count dark pixels)"
if [ "$main_w" = 1024 ]; then
  # The text areas of row 0's Bought (columns at 179-246) and Net Price (315-384) cells.
  convert "$shots/positions.png" -crop 60x14+184+554 +repage "$work/bought.png"
  convert "$shots/positions.png" -crop 60x14+322+554 +repage "$work/net-price.png"
  same=$(compare -metric AE "$work/bought.png" "$work/net-price.png" null: 2>&1 || true)
  [ "${same%% *}" = 0 ] || fail "Bought does not show the price as Net Price does ($same pixels differ)"
fi
echo "position list: five-digit prices whole"
# The OCO's legs again (placed above, after the order the wizard was opened for, and left
# until the position list was seen): the market rises through the limit leg, which fills, and
# its fill withdraws the stop leg, which leaves the "Stop Limit" list (the buy stop stays); the
# rule has ended ("<Done>" on the F.Keys page). "Stop Limit" is in the row of tabs away from the
# page since "Data,P/L" was picked.
on_main 262 170
pause 1
bash "$peers" push "$work" "price HSIZ6 26100"
await_sim 107 "$withdrawals_before" "the withdrawal of the OCO's stop leg"
# The limit leg's fill may open its own done notice: moved off the list when it shows.
for _ in {1..30}; do
  filled_notice=$(xdotool search --onlyvisible --name '^Order Done$' 2>/dev/null | head -1) &&
    [ -n "$filled_notice" ] && { xdotool windowmove "$filled_notice" 1040 600; break; }
  pause 0.1
done
for _ in {1..50}; do
  import -window "$main" "$shots/oco-after-fill-stop-limit.png"
  ivory=$(count_colour "$shots/oco-after-fill-stop-limit.png" "$stop_rows" "rgb(255,255,240)" 1)
  pink=$(count_colour "$shots/oco-after-fill-stop-limit.png" "$stop_rows" "rgb(255,221,238)" 3)
  [ "$ivory" -lt 100 ] && [ "$pink" -gt 3000 ] && break
  pause 0.2
done
[ "$ivory" -lt 100 ] && [ "$pink" -gt 3000 ] ||
  fail "the OCO's stop leg is still listed, or the buy stop is not ($ivory ivory, $pink pink pixels)"
for _ in {1..50}; do
  grep -q '^ORDER_Status_1=2' "$rules" && break
  pause 0.1
done
grep -q '^ORDER_Status_1=2' "$rules" || fail "the OCO rule did not end: $(cat "$rules")"
import -window "$main" "$shots/oco-after-fill-working.png"
click "$main" 41 190  # F.Keys, in the row next to the page
pause 1
import -window "$main" "$shots/fkeys-oco-done.png"
echo "OCO: the limit leg filled and the stop leg withdrawn"
# Last, as nothing after it may meet its order: the ladder again, its A/C box left by Tab, not
# Enter: A12345 typed, then Tab. Made tall and scrolled to its bottom, the ladder buys at a Bid
# cell about 12 steps below the market (the simulator moves the market a step or two at a time,
# so the order rests and stays on the ladder); the progress window's OK sends it for A12345, and
# the ladder follows that account: its own-order column ("Buy Mkt") shows the order's 1.
xdotool windowmove "$quick" 400 0 windowsize "$quick" 440 960 windowraise "$quick"
for _ in {1..50}; do
  geometry "$quick"
  [ "$HEIGHT" -gt 800 ] && [ "$X" -lt 800 ] && [ $((Y + HEIGHT)) -le 1024 ] && break
  pause 0.1
done
[ "$HEIGHT" -gt 800 ] && [ "$X" -lt 800 ] && [ $((Y + HEIGHT)) -le 1024 ] ||
  fail "the ladder did not come back tall on the screen (${WIDTH}x${HEIGHT} at $X,$Y)"
type_into "$quick" 320 20 A12345
xdotool key Tab
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 10 --delay 50 5
pause 0.5
orders_before=$(sim_count 284)
click "$quick" $((WIDTH * 28 / 100)) $((HEIGHT - 52 - 12 * 24))  # a Bid cell 12 rows up
progress=$(window '^Orders information$')
geometry "$progress"
click "$progress" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
await_sim 284 "$orders_before" "the ladder's buy after Tab"
expect_sim 284 '["A12345","HSIZ6",' "the ladder's buy after Tab"
geometry "$quick"
# The list's "Buy Mkt" column below its heading and above the window's bottom row.
own_column="$((WIDTH * 14 / 100))x$((HEIGHT - 120))+$((WIDTH * 4 / 100))+80"
await_colour "$quick" "$shots/quick-trade-own-order.png" "$own_column" "rgb(0,0,0)" 30 -gt 8 ||
  fail "the ladder's own-order column shows no order after Tab ($count dark pixels)"
echo "ladder's buy after Tab sent for A12345 and shown in its own-order column ($count pixels)"
# The fill moves Net: the market comes down to the resting buy, whose fill (a done order of
# A12345) makes the ladder ask for the account's position again. Net (right of its caption, left
# of "Equity" in the window's bottom row, placed from the right edge while the equity fits its
# 100 pixels) shows A12345's HSIZ6 position one lot more; the done notice is moved off first.
net_box="34x18+$((WIDTH - 196))+$((HEIGHT - 30))"
import -window "$quick" "$shots/quick-trade-net-before.png"
convert "$shots/quick-trade-net-before.png" -crop "$net_box" +repage "$work/net-before.png"
bought_at=$(sim_last 284 | sed -E 's/.*"A12345","HSIZ6",[0-9]+,[0-9]+,"[^"]*",[0-9]+,([0-9]+).*/\1/')
bash "$peers" push "$work" "price HSIZ6 $bought_at"
xdotool windowmove "$(window '^Order Done$')" 0 700
for _ in {1..50}; do
  import -window "$quick" "$shots/quick-trade-net-after.png"
  convert "$shots/quick-trade-net-after.png" -crop "$net_box" +repage "$work/net-after.png"
  moved=$(compare -metric AE "$work/net-before.png" "$work/net-after.png" null: 2>&1 || true)
  [ "${moved%% *}" != 0 ] && break
  pause 0.2
done
[ "${moved%% *}" != 0 ] || fail "the ladder's Net did not follow the fill of its buy at $bought_at"
echo "ladder's Net followed the fill of its buy at $bought_at (${moved%% *} pixels changed)"
echo "PASS: login and the live main window on $display${wm:+ under $wm} in ${SECONDS} s; screenshots in $shots"
