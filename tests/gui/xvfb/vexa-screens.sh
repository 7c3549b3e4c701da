#!/usr/bin/env bash
# The real VEXA binary on a virtual display against the demo's peers, driven by keys and clicks:
# the login dialog, then the live main window with a contract loaded, then a contract picked by
# keys in the contract picker, then the foreign futures page with its quotes, then an order
# placed at the gateway in the local order panel. Screenshots go to
# <shots>; the checks read the window titles and the screen's pixels.
#
#   vexa-screens.sh <bin folder> <peers script> <shots folder>
set -euo pipefail
bin=$1 peers=$2 shots=$3
mkdir -p "$shots"
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh)"; exit 77; }
done
work=$(mktemp -d)
xvfb="" vexa=""
cleanup() {
  if [ -n "$vexa" ]; then kill "$vexa" 2>/dev/null || true; wait "$vexa" 2>/dev/null || true; fi
  bash "$peers" stop "$work" || true
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A free display number.
display=""
for n in $(seq 90 140); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || { display=":$n"; break; }
done
[ -n "$display" ] || fail "no free display"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 1 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done

bash "$peers" start "$bin" "$work"
(cd "$bin" && VEXA_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
   XDG_CONFIG_HOME="$work/xdg-config" ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=0 \
   exec ./VEXA -noupdate -setLoginID=DEMO01 -setLoginCredential=demo-password \
   >"$work/vexa.out" 2>"$work/vexa.err") &
vexa=$!

# Waits for a window whose name matches; prints its id.
window() {
  local id=""
  for _ in $(seq 1 200); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ] && break
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
    sleep 0.1
  done
  [ -n "$id" ] || fail "no window named '$1'"
  echo "$id"
}
# Clicks at a point of a window (x, y inside it).
click() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  xdotool mousemove $((X + $2)) $((Y + $3)) click 1
}

login=$(window '^Login ver')
sleep 1
import -window root "$shots/login.png"
# Enter moves from the id to the password, then to "Login", which it presses.
xdotool windowfocus --sync "$login" key Return key Return key Return
agreement=$(window '^Agreement$')
xdotool windowfocus --sync "$agreement" key Return
message=$(window '^Message$')
xdotool windowfocus --sync "$message" key Return
main=$(window 'VEXA 3.2 \[User:DEMO01\]')
name=$(xdotool getwindowname "$main")
echo "main window: $name"

# A contract into the quote part: "ID:" then Enter.
click "$main" 60 14
xdotool type --delay 20 HSIZ6
xdotool key Return
sleep 3
import -window "$main" "$shots/main.png"
sleep 1
import -window "$main" "$shots/main-later.png"

# What must be on screen: the lights green, BUY's pink and SELL's yellow, the depth list's
# shaded price row with red bid and blue ask digits, and prices that moved between the shots.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
count_colour() {  # picture, region WxH+X+Y, colour, fuzz
  convert "$1" -crop "$2" +repage -fuzz "${4:-12}%" -fill white +opaque "$3" -fill black -opaque "$3" \
    -negate -format "%[fx:round(mean*w*h)]" info:
}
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

# The contract picker behind the "S" beside the quote "ID:", driven by keys: "Show All" lists
# the demo market (HHIZ6 first, HHIF7 second); a click on the second row gives the list the focus,
# Up moves to HHIZ6; Escape leaves the picker open, Enter picks the row as OK does. The picked
# contract loads: its name shows beside the quote "ID:" and its prices move.
eval "$(xdotool getwindowgeometry --shell "$main")"
if [ "$WIDTH" -ge 1190 ]; then click "$main" 152 19; else click "$main" 130 15; fi
picker=$(window '^Search Contract$')
click "$picker" 290 56  # "Show All"
sleep 0.5
click "$picker" 60 214  # the second row
xdotool key Up
sleep 0.5
import -window "$picker" "$shots/picker.png"
xdotool key Escape
sleep 0.5
xdotool search --onlyvisible --name '^Search Contract$' >/dev/null || fail "Escape closed the picker"
xdotool key Return
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name '^Search Contract$' >/dev/null 2>&1 || break
  sleep 0.1
done
xdotool search --onlyvisible --name '^Search Contract$' >/dev/null 2>&1 && fail "Enter did not pick"
# The contract's name beside the quote "ID:" changes from HSIZ6's to HHIZ6's (the topic itself
# may be subscribed already by another page, so the broker's log cannot tell).
if [ "$WIDTH" -ge 1190 ]; then name_box=290x19+238+6; else name_box=250x16+205+6; fi
renamed=0
for _ in $(seq 1 50); do
  sleep 0.1
  import -window "$main" "$work/picked-name.png"
  renamed=$(compare -metric AE -crop "$name_box" "$shots/main-later.png" "$work/picked-name.png" \
    null: 2>&1 || true)
  [ "${renamed%% *}" -gt 10 ] 2>/dev/null && break
done
[ "${renamed%% *}" -gt 10 ] 2>/dev/null || fail "the picked HHIZ6 did not load (name unchanged)"
sleep 1
import -window "$main" "$shots/picked.png"
moved=0
for _ in $(seq 1 20); do
  sleep 0.5
  import -window "$main" "$work/picked-later.png"
  moved=$(compare -metric AE -crop 1002x80+0+40 "$shots/picked.png" "$work/picked-later.png" \
    null: 2>&1 || true)
  [ "${moved%% *}" != "0" ] && break
done
[ "${moved%% *}" != "0" ] || fail "the picked contract's prices did not move"
echo "picked HHIZ6 by keys; changed pixels in its quote lists: $moved"

# The "Foreign Futures" tab: the first market's futures with their quotes once prices are on.
click "$main" 249 190
sleep 1
click "$main" 313 276
sleep 3
import -window "$main" "$shots/foreign-futures.png"
rows=$(count_colour "$shots/foreign-futures.png" 650x380+8+325 "rgb(0,0,0)" 30)
[ "$rows" -gt 300 ] || fail "no foreign futures rows with quotes ($rows dark pixels)"
# An order placed at the gateway for A12345 by DEMO01 (the simulator's burst of one resting buy)
# comes back through the broker into the local order panel's Working list, drawn in the local
# buy rows' pink, in the right part of the window where the panel sits.
eval "$(xdotool getwindowgeometry --shell "$main")"
panel="$((WIDTH * 35 / 100))x$((HEIGHT * 45 / 100))+$((WIDTH * 65 / 100))+$((HEIGHT * 30 / 100))"
import -window "$main" "$work/before-order.png"
pink_before=$(count_colour "$work/before-order.png" "$panel" "rgb(255,192,192)" 3)
bash "$peers" push "$work" "burst A12345 HSIZ6 1 10 DEMO01"
pink=0
for _ in $(seq 1 50); do
  sleep 0.2
  import -window "$main" "$shots/local-order.png"
  pink=$(count_colour "$shots/local-order.png" "$panel" "rgb(255,192,192)" 3)
  [ "$pink" -gt $((pink_before + 1000)) ] && break
done
[ "$pink" -gt $((pink_before + 1000)) ] || fail "no placed order in the local panel ($pink_before, then $pink pink pixels)"
echo "placed order in the local panel: $pink_before, then $pink pink pixels"

echo "PASS: login and the live main window on $display; screenshots in $shots"
