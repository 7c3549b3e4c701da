#!/usr/bin/env bash
# Qt window tests of the program's own windows on a virtual display under a window manager
# (QT_QPA_PLATFORM=xcb), which frames, unframes, stacks and places the windows itself, as it does
# a trader's; the offscreen platform only stands in for it. The screen after the test goes to
# <shots>/screen.png.
#
#   vexa-qt-windows.sh <test program> <gtest filter> <shots folder> openbox|xfwm4
program=$1 filter=$2
display_only=1
# shellcheck source-path=SCRIPTDIR source=vexa-session.sh
. "$(dirname "${BASH_SOURCE[0]}")/vexa-session.sh" "$(dirname "$program")" "" "$3" "$4"
[ -n "$wm" ] || fail "a window manager must be named"
QT_QPA_PLATFORM=xcb VEXA_SCREEN_SHOT="$shots/screen.png" \
  ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=0 \
  "$program" --gtest_filter="$filter" >"$work/test.log" 2>&1 || {
  tail -n 40 "$work/test.log" >&2
  fail "$filter under $wm"
}
grep -E '^\[  (PASSED|SKIPPED) ' "$work/test.log"
grep -q '^\[  PASSED  \] 1 test' "$work/test.log" || fail "$filter ran no test under $wm"
echo "PASS: $filter under $wm on $display in ${SECONDS} s; the screen in $shots/screen.png"
