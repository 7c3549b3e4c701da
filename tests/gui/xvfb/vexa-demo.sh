#!/usr/bin/env bash
# The program a user of the README's first command gets (scripts/demo.sh --check runs this on its
# release build): on a virtual display under a window manager, against the demo's peers, its login
# window, then logged in as DEMO01 to the main window with a contract's live prices; closed with
# "Yes" to "Are you sure to exit?". Screenshots go to <shots>.
#
#   vexa-demo.sh <bin folder> <peers script> <shots folder> [openbox|twm|xfwm4]
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh"

[ -s "$shots/login.png" ] || fail "no screenshot of the login window"
# A contract into the quote part: "ID:" then Enter; its depth list fills from the broker.
click "$main" 60 14
xdotool type --delay 20 HSIZ6
xdotool key Return
geometry "$main"
lights="$((WIDTH * 1002 / 1024))x$((HEIGHT * 60 / 770))+0+0"
await_colour "$main" "$shots/main.png" "$lights" "rgb(0,255,0)" 5 -gt 150 ||
  fail "the connection lights are not green ($count pixels)"
await_colour "$main" "$shots/main.png" "$(main_box 500 40 0 95)" "rgb(194,7,5)" 20 -gt 40 ||
  fail "no red bid prices in the depth list ($count pixels)"
close_vexa
echo "PASS: login window, main window with live prices, exit"
