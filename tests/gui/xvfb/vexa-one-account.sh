#!/usr/bin/env bash
# The real VEXA binary on a virtual display under a window manager, against the demo's peers: one
# account a window. "Data,P/L" shows A12345 with an open HSIZ6 position (a BUY that fills); the
# simulator then answers position queries (Tag 168) 6 s late, B67890 is typed into the order
# panel's A/C box and Enter pressed, and the page's display mode is changed while B67890's answer
# is awaited: the position list never shows A12345's row under B67890 (shots while it waits), and
# B67890, who holds nothing, has an empty list once answered. Screenshots go to <shots>.
#
#   vexa-one-account.sh <bin folder> <peers script> <shots folder> xfwm4
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

row=$(main_box 300 12 60 564)  # Bid, Ask, Net, Bought, Sold of the position list's first row

# A12345 on "Data,P/L", holding one HSIZ6 lot.
# The "Data,P/L" tab, clicked again: the first click may only make the main window active.
on_main 46 170
pause 0.5
on_main 46 170
type_into "$main" 68 525 A12345
on_main 188 525  # Display
on_main 60 14    # the order panel's contract, from the quote part
xdotool key ctrl+a
xdotool type --delay 20 HSIZ6
xdotool key Return
queries=$(sim_count 168)
order_panel BUY 30000
await_sim 168 "$queries" "the positions after the BUY's fill"
await_colour "$main" "$shots/a12345.png" "$row" "rgb(0,0,0)" 30 -gt 30 ||
  fail "A12345's position is not listed on the Data,P/L page ($count dark pixels)"
echo "Data,P/L: A12345's HSIZ6 position listed"

# Position answers 6 s late; B67890 put into the order panel's A/C box (Enter: settled on).
bash "$peers" push "$work" delay 168 6000
for _ in {1..100}; do
  grep -q '^delay: Tag 168' "$work/sim.err" && break
  pause 0.1
done
grep -q '^delay: Tag 168' "$work/sim.err" || fail "the simulator did not take the delay"
queries=$(sim_count 168)
on_main 740 55  # the order panel's account box
xdotool key ctrl+a
xdotool type --delay 20 B67890
xdotool key Return
await_sim 168 "$queries" "B67890's position query"
expect_sim 168 '"B67890"' "B67890's position query"
asked=$SECONDS

# The display mode changed ("P/L" to "P/L Cash") before the answer: the list stays empty.
on_main 280 525  # the display-mode box
pause 0.3
xdotool key Down Return
for shot in 1 2 3; do
  import -window "$main" "$shots/b67890-awaited-$shot.png"
  [ "$(count_colour "$shots/b67890-awaited-$shot.png" "$row" "rgb(0,0,0)" 30)" -lt 10 ] ||
    fail "A12345's row is listed under B67890 after the display mode changed (shot $shot)"
done
[ $((SECONDS - asked)) -lt 6 ] ||
  echo "note: the shots took until after the answer could have come ($((SECONDS - asked)) s)"
echo "Data,P/L: nothing of A12345 listed while B67890's answer was awaited ($((SECONDS - asked)) s)"

# The answer: B67890 holds nothing, and the list stays empty.
bash "$peers" push "$work" delay 168 0
pause 6
import -window "$main" "$shots/b67890-answered.png"
[ "$(count_colour "$shots/b67890-answered.png" "$row" "rgb(0,0,0)" 30)" -lt 10 ] ||
  fail "a row is listed under B67890 after its answer"
echo "PASS: one account on Data,P/L under ${wm:-no window manager} on $display in ${SECONDS} s; screenshots in $shots"
