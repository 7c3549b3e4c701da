#!/usr/bin/env bash
# The real VEXA binary on a virtual display: every window that keeps its place comes back where
# the user left it. The main window, a depth window, the quick-trade ladder, the fast-trade
# window, an order ticket, the margin table and the margin calculator are opened and moved;
# Close and "Yes" end the program, which is started again twice with the same user folder. Each
# time every window's frame (the outer top-left, as Setting.ini keeps it) must stand where it
# was left. Screenshots of the screen after each start go to <shots>.
#
#   vexa-places.sh <bin folder> <peers script> <shots folder> [openbox|twm]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"


# Moves a window as the user does with the window manager; the frame's place it took goes to
# left[<name>].
declare -A left
move_to() {  # name, window, x, y
  xdotool windowmove "$2" "$3" "$4"
  frame_place "$2"
  left[$1]="$FX,$FY"
  echo "$1 left at $FX,$FY, ${WIDTH}x$HEIGHT ($SECONDS s)"
}

# The windows, opened as the user opens them and moved apart, each to its own place on the screen.
declare -A title=(
  [main]='VEXA 3.2 \[User:DEMO01\]' [depth]='^5 Price Depth' [ticket]='^New Order'
  [quick]='^Quick Trade' [fast]='^Fast Trade' [table]='^Margin Table$'
  [calculator]='^Margin Calculator$'
)
# HSIZ6 shown in the quote lists is the contract the trade windows open on, which they keep.
# Each window is moved off the main window's top, where its "+" buttons and "Quick Open" are,
# before the next is opened; the main window moves last.
show_in_quotes HSIZ6
on_main 646 90  # the depth list's "+"
move_to depth "$(window "${title[depth]}")" 20 20
on_main 983 81  # the order ticket's "+"
move_to ticket "$(window "${title[ticket]}")" 330 600
# The navigator's choices: name, button from the top, place.
for choice in "quick 3 800 250" "fast 2 10 380" "table 1 60 450" "calculator 4 830 330"; do
  read -r name button x y <<<"$choice"
  open_navigator
  navigator_button "$button"
  move_to "$name" "$(window "${title[$name]}")" "$x" "$y"
done
move_to main "$main" 200 230
import -window root "$shots/left.png"
close_vexa
setting="$work/data/VEXA/DEMO01/Setting.ini"
[ -f "$setting" ] || fail "Close and Yes wrote no Setting.ini"
grep -i '^\[windows\]' -A20 "$setting"

# Two starts: every window back where it was left, the first time and again the second.
for start in 1 2; do
  start_vexa
  wrong=""
  for name in "${!left[@]}"; do
    frame_place "$(window "${title[$name]}")"
    echo "start $start: $name at $FX,$FY (left at ${left[$name]})"
    [ "$FX,$FY" = "${left[$name]}" ] || wrong+=" $name at $FX,$FY, not ${left[$name]};"
  done
  import -window root "$shots/start-$start.png"
  [ -z "$wrong" ] || fail "start $start:$wrong"
  close_vexa
done
echo "PASS: ${#left[@]} windows back in place after two starts on $display${wm:+ under $wm} in ${SECONDS} s; screenshots in $shots"
