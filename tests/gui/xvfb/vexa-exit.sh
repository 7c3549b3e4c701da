#!/usr/bin/env bash
# The real VEXA binary on a virtual display under a window manager, against the demo's peers: "Yes"
# to "Are you sure to exit?" ends the program whatever windows are open. An order ticket, the
# quick-trade ladder, the margin table, the server-time window, the alert page's notice of a fired
# alert and the function-key settings window are opened (the three last only hide on their close
# box); the main window's close box and "Yes": every window goes, the process ends within 20 s
# and Setting.ini was saved. Screenshots go to <shots>.
#
#   vexa-exit.sh <bin folder> <peers script> <shots folder> openbox|xfwm4
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"
[ -n "$wm" ] || fail "a window manager must be named"

# HSIZ6 in the quote lists: the contract the trade windows and the alert page take.
show_in_quotes HSIZ6
pause 1
declare -A opened
keep() {  # name, window, x, y: moved off the main window's buttons
  opened[$1]=$2
  xdotool windowmove "$2" "$3" "$4"
  pause 0.3
}
on_main 983 81  # the order ticket's "+"
keep ticket "$(window '^New Order')" 0 600
open_navigator
navigator_button 3  # Quick Trade
keep ladder "$(window '^Quick Trade')" 1000 0
open_navigator
navigator_button 1  # Margin Table
keep table "$(window '^Margin Table$')" 300 650
on_main 872 31  # "T", the server clock
keep clock "$(window '^Server-time$')" 1050 700

# "Alert + SO": an alert on HSIZ6 (about 25630) at last >= 20000 fires at the next price and
# opens its notice.
click "$main" 146 171
pause 1
click "$main" 157 331  # Compare: one down to ">="
pause 0.5
xdotool key Down Return
type_into "$main" 157 371 20000
type_into "$main" 157 411 A12345
click "$main" 157 437  # Add
confirm=$(window '^VEXA$')
geometry "$confirm"
click "$confirm" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
keep notice "$(window '^Alert$')" 700 700

# "Set Function Key" on the F.Keys page, in the lower row of tabs after "Alert + SO".
click "$main" 41 190
pause 0.5
on_main 495 304
keep keys "$(window '^Function Key Settings$')" 500 20
pause 1
for name in "${!opened[@]}"; do
  xwininfo -id "${opened[$name]}" | grep -q IsViewable || fail "the $name window is not shown"
done
import -window root "$shots/open.png"
echo "open: ${!opened[*]}"

# The main window's close box and "Yes": the program ends.
setting="$work/data/VEXA/DEMO01/Setting.ini"
rm -f "$setting"
wm_close "$main"
sure=$(window '^VEXA$')  # "Are you sure to exit?"
pause 0.5
import -window root "$shots/exit-question.png"
geometry "$sure"
click "$sure" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
yes_at=$SECONDS
for _ in {1..200}; do
  kill -0 "$vexa" 2>/dev/null || break
  pause 0.1
done
if kill -0 "$vexa" 2>/dev/null; then
  left=""
  for id in $(xdotool search --onlyvisible --pid "$vexa" 2>/dev/null); do
    left+=" \"$(xdotool getwindowname "$id")\""
  done
  import -window root "$shots/still-running.png"
  fail "VEXA still runs 20 s after Yes; windows still shown:${left:- none}"
fi
wait "$vexa" || true
vexa=""
echo "VEXA ended $((SECONDS - yes_at)) s after Yes"
[ -s "$setting" ] || fail "the exit saved no Setting.ini"
import -window root "$shots/ended.png"
echo "PASS: the program ended after Yes with ${#opened[@]} kinds of window open under $wm on $display in ${SECONDS} s; screenshots in $shots"
