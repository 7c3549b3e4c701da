# shellcheck shell=bash
# The start every run of the real VEXA program on a virtual display shares, sourced by the
# scripts of this folder with their arguments (<bin folder> <peers script> <shots folder>
# [openbox|twm|xfwm4]): Xvfb on a free display, the window manager when one is named, the demo's peers
# (scripts/vexa-peers.sh), then VEXA logged in as DEMO01 up to its main window ($main), its
# per-user files in $work/data/VEXA/DEMO01. It
# gives the helpers the scripts drive the program with: window lookup, geometry, clicks, the
# screen's pixels, the navigator, and waits on the gateway simulator's record of requests.
set -euo pipefail
bin=$1 peers=$2 shots=$3 wm=${4:-}
# The waits and polls start no process a step: a run polls the screen thousands of times, and
# forks are slow on a machine busy with the build and the other tests.
# shellcheck source-path=SCRIPTDIR source=../../../qmx/vexa-process.sh
. "$(cd "${BASH_SOURCE[0]%/*}/../../.." && pwd)/qmx/vexa-process.sh"
mkdir -p "$shots"
tools="Xvfb xdotool xwininfo xprop import convert $wm"
[ "$wm" = xfwm4 ] && tools+=" dbus-run-session"
for tool in $tools python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh)"; exit 77; }
done
work=$(mktemp -d)
xvfb="" vexa="" wm_pid="" display="" sup=""
cleanup() {  # [the run's exit status, when the trap ran something first]
  local status=${1:-$?}
  if [ -n "$vexa" ]; then kill "$vexa" 2>/dev/null || true; wait "$vexa" 2>/dev/null || true; fi
  stop_sup
  # A box the program asked for inside an event's delivery (it traces each one) fails the run.
  local boxes
  boxes=$(cat "$work"/vexa.err "$work"/sup.err 2>/dev/null | grep -F "inside an event's delivery" || true)
  if [ -n "$boxes" ]; then
    echo "FAIL: a box was asked for inside an event's delivery:" >&2
    echo "$boxes" >&2
    status=1
  fi
  [ -n "${display_only:-}" ] || bash "$peers" stop "$work" || true
  if [ -n "$wm_pid" ]; then
    # xfwm4 runs under dbus-run-session, which ends its bus once xfwm4 has ended.
    if [ "$wm" = xfwm4 ]; then
      for pid in $(ps -o pid= --ppid "$wm_pid" 2>/dev/null); do
        [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = xfwm4 ] && { kill "$pid" 2>/dev/null || true; }
      done
    else
      kill "$wm_pid" 2>/dev/null || true
    fi
    wait "$wm_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb" ]; then
    # Ended under the start lock: a server still ending removes its display's socket, which a
    # server starting beside it may just have taken.
    open_start_lock
    flock 9
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
    exec 9>&-
  fi
  rm -rf "$work"
  exit "$status"
}
# The supervisor's program, when a script started one (start_sup).
stop_sup() {
  if [ -n "$sup" ]; then kill "$sup" 2>/dev/null || true; wait "$sup" 2>/dev/null || true; fi
  sup=""
}
trap cleanup EXIT
# Opens the lock every run's Xvfb start takes (fd 9), shared by every user of the machine: opened
# for reading, since the user who made the file may be another (root in CI, a trader trying the
# demo). A lock that user made unreadable falls back to one of this user's own.
open_start_lock() {
  local lock="${TMPDIR:-/tmp}/vexa-xvfb-start.lock"
  [ -e "$lock" ] || (umask 022 && : >>"$lock") 2>/dev/null || true
  # In braces: a redirection on a bare exec would stay, and every later message would be lost.
  { exec 9<"$lock"; } 2>/dev/null || exec 9>>"${TMPDIR:-/tmp}/vexa-xvfb-start.$(id -u).lock"
}
# A failure leaves the screen as it was in <shots>/failure.png, and the program's output and logs
# in <shots>/failure: the run's folder is removed on exit.
fail() {
  echo "FAIL: $*" >&2
  [ -n "$display" ] && timeout 10 import -window root "$shots/failure.png" 2>/dev/null
  rm -rf "$shots/failure" && mkdir -p "$shots/failure"
  cp "$work"/*.err "$work"/*.out "$work"/*.log "$shots/failure/" 2>/dev/null || true
  find "$work/data" -name '*.log' -exec cp {} "$shots/failure/" \; 2>/dev/null || true
  echo "the program's output and logs: $shots/failure" >&2
  # The last words of the program and of the window manager, for a log that keeps only this.
  echo "VEXA's last lines:" >&2
  tail -n 5 "$work/vexa.err" 2>/dev/null | sed 's/^/  /' >&2 || true
  if [ -n "$wm" ]; then
    echo "$wm's last lines:" >&2
    grep -v 'font for charset' "$work/wm.log" 2>/dev/null | tail -n 5 | sed 's/^/  /' >&2 || true
  fi
  exit 1
}

# Xvfb takes a free display itself and writes its number once it serves it. Two servers that
# choose at the same moment can both take one free number (the second unlinks the first's
# socket), so runs side by side start their servers one at a time, under a lock. It never resets:
# a server resets each time its last client leaves, and refuses a client that connects meanwhile
# (a poll's xdotool or xprop that ends just as the window manager or the program connects: 173
# of 1,200 such connections refused in a trial, none with -noreset).
open_start_lock
flock 9
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 9>&- \
  >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in {1..100}; do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || break
  pause 0.1
done
flock -u 9
exec 9>&-
[ -s "$work/display" ] || fail "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
display=":$(head -1 "$work/display")"
export DISPLAY=$display

# The window manager, with its own settings folder, not the user's. twm places new windows by
# itself (by default it waits for the user to place each one, holding the server). xfwm4, the
# Xfce desktop's manager, which gives the focus on a click, reads its settings over a D-Bus
# session of its own.
start_wm() {
  case "$wm" in
    "") ;;
    openbox)
      XDG_CONFIG_HOME="$work/wm-config" openbox --sm-disable >"$work/wm.log" 2>&1 &
      wm_pid=$! ;;
    twm)
      printf 'RandomPlacement\nNoGrabServer\n' >"$work/twmrc"
      twm -f "$work/twmrc" >"$work/wm.log" 2>&1 &
      wm_pid=$! ;;
    xfwm4)
      XDG_CONFIG_HOME="$work/wm-config" NO_AT_BRIDGE=1 \
        dbus-run-session -- xfwm4 --compositor=off >"$work/wm.log" 2>&1 &
      wm_pid=$! ;;
    *) fail "unknown window manager '$wm'" ;;
  esac
}
start_wm
# Ready once it manages the screen: openbox and xfwm4 name themselves on the root, twm makes its
# icon manager. xfwm4 starts its settings service first.
if [ -n "$wm" ]; then
  ready=0
  for _ in {1..300}; do
    kill -0 "$wm_pid" 2>/dev/null ||
      fail "$wm ended on $display: $(grep -v 'font for charset' "$work/wm.log" | tail -3); Xvfb $(kill -0 "$xvfb" 2>/dev/null && echo runs || echo ended): $(tail -3 "$work/xvfb.log")"
    case "$wm" in
      openbox|xfwm4) xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && ready=1 ;;
      twm) xdotool search --name '^TWM Icon Manager$' >/dev/null 2>&1 && ready=1 ;;
    esac
    [ "$ready" = 1 ] && break
    pause 0.1
  done
  [ "$ready" = 1 ] || fail "$wm did not start"
  echo "window manager: $wm"
fi

# A script that runs a test program of its own on the display (display_only set) has no peers
# and no VEXA: it goes on from here.
if [ -n "${display_only:-}" ]; then return 0; fi

# A script may lay out the user's own files first (what a trader saved before), in before_login.
if declare -F before_login >/dev/null; then before_login; fi
bash "$peers" start "$bin" "$work"
# A script that needs more of the program's settings or peers defines before_vexa: it runs here,
# with the settings file ($work/config/VEXA.ini) written and the program not yet started.
if declare -F before_vexa >/dev/null; then before_vexa; fi
# Every start of VEXA uses the same folders: a restart finds what the last run saved.
start_vexa() {
  (cd "$bin" && VEXA_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
     XDG_CONFIG_HOME="$work/xdg-config" ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=0 \
     exec ./VEXA -noupdate -setLoginID=DEMO01 -setLoginCredential=demo-password \
     >>"$work/vexa.out" 2>>"$work/vexa.err") &
  vexa=$!
  login=$(window '^Login ver')
  pause 1
  import -window root "$shots/login.png"
  # Enter moves from the id to the password, then to "Login", which it presses.
  xdotool windowfocus --sync "$login" key Return key Return key Return
  agreement=$(window '^Agreement$')
  xdotool windowfocus --sync "$agreement" key Return
  message=$(window '^Message$')
  xdotool windowfocus --sync "$message" key Return
  main=$(window 'VEXA 3.2 \[User:DEMO01\]')
}

# The main window asked to close, as a window manager's close does (WM_DELETE_WINDOW), then
# "Yes" to "Are you sure to exit?"; waits for the program to end.
close_vexa() {
  wm_close "$main"
  local sure
  sure=$(window '^VEXA$')  # "Are you sure to exit?"
  geometry "$sure"
  click "$sure" $((WIDTH * 26 / 100)) $((HEIGHT * 81 / 100))  # "Yes"
  for _ in {1..100}; do
    kill -0 "$vexa" 2>/dev/null || break
    pause 0.1
  done
  kill -0 "$vexa" 2>/dev/null && fail "VEXA did not end after Close and Yes"
  wait "$vexa" || true
  vexa=""
}

# The frame's outer top-left of a window into FX, FY: its place less the frame the window manager
# says it drew around it (_NET_FRAME_EXTENTS: left, right, top, bottom); bare, the window's place.
frame_place() {
  geometry "$1"
  local extents left=0 top=0
  if [ -n "$wm" ]; then
    for _ in {1..50}; do
      extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p')
      [ -n "$extents" ] && break
      pause 0.1
    done
    [ -n "$extents" ] || fail "$wm drew no frame around window $1"
    IFS=', ' read -r left _ top _ <<<"$extents"
  fi
  # shellcheck disable=SC2034 # read by the scripts that source this one
  FX=$((X - left)) FY=$((Y - top))
}
# The window's place in the window manager's stack, counted from the bottom.
stack_place() {  # window
  xprop -root _NET_CLIENT_LIST_STACKING | grep -o '0x[0-9a-f]*' | while read -r w; do
    echo $((w))
  done | grep -n "^$(($1))\$" | cut -d: -f1
}
# No input for the idle time (1 minute in the scripts' Setting.ini): waits up to 90 s for the idle
# prompt, the window named "VEXA" shown (other than a question of that name left open), its id in
# prompt.
await_idle_prompt() {  # [ids passed over]
  local look id
  echo "waiting for the idle prompt ($SECONDS s)"
  prompt=""
  for ((look = 0; look < 900; look++)); do
    shown '^VEXA$'
    for id in "${SHOWN[@]}"; do
      [[ " ${1:-} " == *" $id "* ]] || prompt=$id
    done
    [ -n "$prompt" ] && break
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
    pause 0.1
  done
  [ -n "$prompt" ] || fail "no idle prompt within 90 s"
  pause 1
  echo "idle prompt at $SECONDS s"
}
# No input for the idle time, then the prompt closed by its close box (no "Continue"): the lock at
# once, its id in $lock, not after the prompt's 60 s count-down. At once is as soon as a machine
# busy with the build lets the program run; a lock the count-down opened would not be the
# close's, so the lock must come well before it.
lock_by_closing_prompt() {  # [ids passed over]
  await_idle_prompt "${1:-}"
  local closed=$SECONDS
  wm_close "$prompt"
  await_lock_window 400 0.1 "no lock after the idle prompt ($prompt) was closed"
  ((SECONDS - closed < 45)) ||
    fail "the lock came $((SECONDS - closed)) s after the prompt was closed: its count-down's"
  echo "locked at $SECONDS s"
}
# The idle lock: the window named "VEXA" once the main window is hidden. Sets lock; fails with the
# text given when none came within the looks asked for.
await_lock_window() {  # looks, seconds between them, what to say when none came
  local look
  lock=""
  for ((look = 0; look < $1; look++)); do
    if [[ $(xwininfo -id "$main" 2>/dev/null) != *IsViewable* ]]; then
      shown '^VEXA$'
      lock=${SHOWN[0]:-}
    fi
    [ -n "$lock" ] && return 0
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
    pause "$2"
  done
  fail "$3; main window ($(window_state "$main")), windows named VEXA: $(named_windows '^VEXA$')"
}
# A window's map state (IsViewable, IsUnMapped, IsUnviewable) and size, for a failure's message.
window_state() {  # window
  local info state wide high
  info=$(xwininfo -id "$1" 2>/dev/null) || { echo gone; return 0; }
  field state "$info" 'Map State'
  field wide "$info" Width
  field high "$info" Height
  echo "$state, ${wide}x$high"
}
# Every window whose name matches, shown or not, with its state.
named_windows() {  # name
  local id
  for id in $(xdotool search --name "$1" 2>/dev/null); do
    printf '%s (%s) ' "$id" "$(window_state "$id")"
  done
}
# The login password typed into the lock, and Enter; waits up to 10 s for the main window.
type_into_lock() {
  local look
  geometry "$lock"
  click "$lock" $((WIDTH * 200 / 437)) $((HEIGHT * 55 / 67))  # the password box
  xdotool type --delay 20 demo-password
  xdotool key Return
  for look in {1..100}; do
    [[ $(xwininfo -id "$main" 2>/dev/null) == *IsViewable* ]] && return 0
    pause 0.1
  done
}
# shown <name>: the ids of the windows shown whose name matches, in SHOWN.
SHOWN=()
shown() {
  local ids
  ids=$(xdotool search --onlyvisible --name "$1" 2>/dev/null) || true
  read -ra SHOWN -d '' <<<"$ids" || true
}
# Waits for a window whose name matches, other than those of a list of ids (the ones shown
# before); prints its id.
window() {  # name[, ids passed over]
  local id="" shown_id
  for _ in {1..200}; do
    shown "$1"
    for shown_id in "${SHOWN[@]}"; do
      [[ " ${2:-} " == *" $shown_id "* ]] || { id=$shown_id; break; }
    done
    [ -n "$id" ] && break
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"
    pause 0.1
  done
  [ -n "$id" ] || fail "no${2:+ new} window named '$1'"
  echo "$id"
}
# field <variable> <xwininfo's output> <name>: the variable holds the value of the output's line
# "  <name>:   <value>".
field() {
  local rest=${2#*$'\n'  "$3":}
  rest=${rest%%$'\n'*}
  printf -v "$1" '%s' "${rest#"${rest%%[! ]*}"}"
}
# The window's place on the screen (X, Y) and size (WIDTH, HEIGHT), without a window manager's
# frame (xdotool's geometry is off by the frame under one), once it stays put: a window manager
# may still be placing a window just shown.
geometry() {
  local info last=""
  for _ in {1..50}; do
    info=$(xwininfo -id "$1") || fail "no window $1"
    field X "$info" 'Absolute upper-left X'
    field Y "$info" 'Absolute upper-left Y'
    field WIDTH "$info" Width
    field HEIGHT "$info" Height
    [ "$X $Y $WIDTH $HEIGHT" = "$last" ] && return
    last="$X $Y $WIDTH $HEIGHT"
    pause 0.1
  done
}
# Asks a window to close as a window manager's close box does (WM_DELETE_WINDOW).
wm_close() {  # window
  python3 - "$1" <<'PY' || fail "WM_DELETE_WINDOW could not be sent"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
event = Event()
event.message.type = 33  # ClientMessage
event.message.window = int(sys.argv[1])
event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.message.format = 32
event.message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
if not x.XSendEvent(display, event.message.window, 0, 0, ctypes.byref(event)):
    sys.exit(1)
x.XFlush(display)
PY
}
# Under a window manager a click first goes to the manager, which holds the pointer until it has
# focused and raised the window and only then lets the click through: keys typed meanwhile reach
# the window's old focus (seen under load, an account's first letters in the quote code). A
# helper, one process for the run, says when the pointer is free again: it takes and drops a
# grab of its own, for up to 2 s (a drop-down list of the program's holds it longer).
if [ -n "$wm" ]; then
  coproc POINTER {
    exec python3 -u -c '
import ctypes, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_int, ctypes.c_int, ctypes.c_ulong, ctypes.c_ulong,
                           ctypes.c_ulong]
x.XUngrabPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
if not display:
    sys.exit(1)
root = x.XDefaultRootWindow(display)
for _ in sys.stdin:
    free, end = False, time.monotonic() + 2
    while not free and time.monotonic() < end:
        free = x.XGrabPointer(display, root, 0, 0, 1, 1, 0, 0, 0) == 0  # async, now
        if free:
            x.XUngrabPointer(display, 0)
            x.XSync(display, 0)
        else:
            time.sleep(0.01)
    print("free" if free else "held")
'
  }
fi
await_pointer_free() {
  [ -n "${POINTER_PID:-}" ] || return 0
  local answer
  echo free >&"${POINTER[1]}"
  read -r -t 10 answer <&"${POINTER[0]}" || fail "the pointer's helper did not answer"
  [ "$answer" = free ] || echo "the pointer was still held 2 s after a click" >&2
}
# Clicks at a point of a window (x, y inside it); a third argument 2 double-clicks.
click() {
  geometry "$1"
  xdotool mousemove $((X + $2)) $((Y + $3)) click --repeat "${4:-1}" --delay 80 1
  await_pointer_free
}

start_vexa
name=$(xdotool getwindowname "$main")
echo "main window: $name"
# Points of the main window are given for its 1024 x 770 size and scaled to the larger one.
geometry "$main"
main_w=$WIDTH main_h=$HEIGHT
on_main() { click "$main" $(($1 * main_w / 1024)) $(($2 * main_h / 770)) "${3:-1}"; }
main_box() {  # width, height, x, y: a region of the main window, WxH+X+Y
  echo "$(($1 * main_w / 1024))x$(($2 * main_h / 770))+$(($3 * main_w / 1024))+$(($4 * main_h / 770))"
}

# The screen's pixels: one pixel's colour, and how many pixels of a region have a colour.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }
count_colour() {  # picture, region WxH+X+Y, colour, fuzz
  convert "$1" -crop "$2" +repage -fuzz "${4:-12}%" -fill white +opaque "$3" -fill black -opaque "$3" \
    -negate -format "%[fx:round(mean*w*h)]" info:
}

# Shots of a window into <picture> until a region has a count of pixels of a colour that passes
# the test (-gt or -lt a number), up to 10 s; the count is left in $count.
await_colour() {  # window, picture, region, colour, fuzz, test, number
  for _ in {1..50}; do
    import -window "$1" "$2"
    count=$(count_colour "$2" "$3" "$4" "$5")
    test "$count" "$6" "$7" && return 0
    pause 0.2
  done
  return 1
}
# Keys into the box at a point of a window: what it held replaced by the text.
type_into() {  # window, x, y, text
  click "$1" "$2" "$3"
  xdotool key ctrl+a
  xdotool type --delay 20 -- "$4"
}

# "Quick Open" drops the navigator under it: a small frameless window of the program's own,
# whose id goes to $navigator.
open_navigator() {
  geometry "$main"
  if [ "$WIDTH" -ge 1190 ]; then click "$main" 710 19; else click "$main" 609 15; fi
  navigator=""
  local id
  for _ in {1..50}; do
    for id in $(xdotool search --onlyvisible --pid "$vexa" 2>/dev/null); do
      geometry "$id"
      if [ "$WIDTH" -lt 200 ] && [ "$HEIGHT" -lt 200 ] && [ "$HEIGHT" -gt 60 ]; then navigator=$id; fi
    done
    [ -n "$navigator" ] && break
    pause 0.1
  done
  [ -n "$navigator" ] || fail "Quick Open showed no navigator"
}
# One of the navigator's four buttons, from the top: "Margin Table", the fast-trade window,
# "Quick Trade", the margin calculator. The navigator hides again after the choice.
navigator_button() {
  local centres=(0 15 40 62 85)
  geometry "$navigator"
  click "$navigator" $((WIDTH / 2)) $((HEIGHT * centres[$1] / 100))
}

# The quick-trade ladder with prices: shots of it into <picture> until its price column, the
# middle fifth of the list, has dark digits. Leaves the ladder's geometry.
await_ladder_prices() {  # window, picture
  geometry "$1"
  local prices="$((WIDTH * 16 / 100))x$((HEIGHT * 70 / 100))+$((WIDTH * 38 / 100))+$((HEIGHT * 16 / 100))"
  await_colour "$1" "$2" "$prices" "rgb(0,0,0)" 30 -gt 500 ||
    fail "no prices on the ladder ($count dark pixels)"
}

# On the "Stop Limit" tab: a buy stop on HSIZ6 at 30000 (above the market: it waits, or at the
# trigger given) for the account typed into the A/C box, 1 lot, markup 0; Add asks "Are you
# sure?", whose OK sends it.
enter_stop() {  # account as typed, [trigger price]
  type_into "$main" 183 287 HSIZ6  # Contract
  type_into "$main" 183 321 "${2:-30000}"  # the trigger price
  type_into "$main" 470 281 "$1"  # A/C
  type_into "$main" 485 309 1  # QUANTITY
  type_into "$main" 485 337 0  # Markup By
  on_main 485 363  # Add
  sure=$(window '^VEXA$')
  geometry "$sure"
  click "$sure" $((WIDTH / 2)) $((HEIGHT - 17))  # OK
}

# Until a deadline (ns), reads a region of a window from the X server every 50 ms until the count
# of its pixels of a colour (exactly; every other pixel of every other line counted four times)
# passes a test (-gt or -le a number); prints the count, the milliseconds from a start (ns) to
# that read and the read's own time (ns). The screenshot tools take a second a shot on a busy
# machine: too coarse to time the change.
pixels_by() {  # window, region WxH+X+Y, red, green, blue, test, number, start, deadline
  python3 - "$@" <<'PY'
import ctypes, re, sys, time
window, region, red, green, blue, test, number, start, deadline = sys.argv[1:]
w, h, x, y = map(int, re.match(r"(\d+)x(\d+)\+(\d+)\+(\d+)$", region).groups())
want = (int(red) << 16) | (int(green) << 8) | int(blue)
passes = (lambda n: n > int(number)) if test == "-gt" else (lambda n: n <= int(number))
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
while True:
    image = x11.XGetImage(display, int(window), x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
    now = time.time_ns()
    count = -1
    if image:
        count = sum((x11.XGetPixel(image, i, j) & 0xFFFFFF) == want
                    for j in range(0, h, 2) for i in range(0, w, 2)) * 4
        x11.XDestroyImage(image)
    if (count >= 0 and passes(count)) or now > int(deadline):
        print(count, (now - int(start)) // 1000000, now)
        sys.exit(0 if count >= 0 and passes(count) and now <= int(deadline) else 1)
    time.sleep(0.05)
PY
}

# The first stop order listed on the "Stop Limit" page, withdrawn as a trader does: a
# double-click on its row opens the amend window, whose "Cancel" asks "Are you sure?", and "Yes"
# sends the withdraw. Then the list holds one row fewer: the row below the last one left (of
# <left> rows) has none of the buy stop's row colour. The time it took is printed, not bounded:
# it measures the machine as much as the program (a loaded Debug and sanitizer build). Then the page's own
# "Recover Order" asks the gateway again, and the list stays as it is.
withdraw_first_stop() {  # rows left, shots folder
  local gone amend question withdraws queries start watcher yes read_at took timeline taken
  gone=$(main_box 600 10 10 $((494 + 16 * $1)))
  on_main 100 499 2
  amend=$(window '^Stop Limit$')
  geometry "$amend"
  withdraws=$(sim_count 107)
  click "$amend" $((WIDTH - 50)) 79  # Cancel
  question=$(window '^VEXA$')
  geometry "$question"
  # The list is watched from before the Yes (the row is still there: no read passes before it),
  # so that a busy machine's slow start of the watcher does not count.
  start=$(date +%s%N)
  pixels_by "$main" "$gone" 255 221 238 -le 50 "$start" $((start + 30000000000)) >"$work/gone" &
  watcher=$!
  pause 1
  yes=$(date +%s%N)
  xdotool mousemove $((X + WIDTH * 43 / 161)) $((Y + HEIGHT * 65 / 79)) click 1  # Yes
  await_sim 107 "$withdraws" "the withdraw of the stop"
  taken=$(date +%s%N)
  wait "$watcher" || fail "the withdrawn stop is still listed 30 s after the Yes ($(cat "$work/gone"))"
  read -r _ _ read_at <"$work/gone"
  took=$(((read_at - yes) / 1000000))
  # The simulator's clock (ms) of the withdraw and of the stop-order queries after it.
  timeline=$(grep -E '"tag":(107|243)}' "$work/sim.out" | tail -4 | grep -oE '"ms":[0-9]+|"tag":[0-9]+' | paste -sd' ')
  echo "withdrawn stop gone from the list $took ms after the Yes, the gateway's record of the withdraw seen after $(((taken - yes) / 1000000)) ms; $1 left (gateway: $timeline)"
  queries=$(sim_count 243)
  on_main 419 428  # the page's Recover Order
  await_sim 243 "$queries" "the stop-limit page's query"
  pause 1
  import -window "$main" "$2/stop-limit-$1-left.png"
  [ "$(count_colour "$2/stop-limit-$1-left.png" "$gone" "rgb(255,221,238)" 3)" -lt 100 ] ||
    fail "the withdrawn stop is listed again after Recover Order"
  if [ "$1" -gt 0 ]; then
    [ "$(count_colour "$2/stop-limit-$1-left.png" "$(main_box 600 10 10 494)" "rgb(255,221,238)" 3)" -gt 1000 ] ||
      fail "the stop left is no longer listed after Recover Order"
  fi
}

# A contract typed into the quote lists' "ID:" and shown by their "Display".
show_in_quotes() {  # contract
  on_main 70 14  # the quote "ID:"
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
  on_main 170 14  # Display
}

# A buy stop for A12345 entered on the "Stop Limit" tab and listed; a double-click on its row
# opens the stay-on-top amend window, whose id goes to $amend.
stop_amend_window() {
  local entries
  on_main 262 170
  entries=$(sim_count 241)
  enter_stop A12345
  await_sim 241 "$entries" "the stop"
  await_colour "$main" "$work/stop-limit.png" "$(main_box 600 14 10 492)" "rgb(255,221,238)" 3 -gt 3000 ||
    fail "the stop is not listed ($count row pixels)"
  on_main 100 499 2
  amend=$(window '^Stop Limit$')
}

# "Change Order" of the order panel's first Working row (the newest order), opened by a
# double-click, its window pictured in <shots>/<shot name>.png when one is named, and the new
# price typed into its Price; its id goes to $amend.
amend_window() {  # new price[, shot name]
  on_main 730 284 2
  amend=$(window '^Change Order$')
  pause 0.5
  [ -z "${2:-}" ] || import -window "$amend" "$shots/$2.png"
  geometry "$amend"
  click "$amend" $((WIDTH * 165 / 274)) $((HEIGHT * 61 / 316))  # Price
  # The keys go to the window once it has the focus (the double-click gave it to the main one).
  xdotool windowfocus --sync "$amend"
  xdotool key ctrl+a
  xdotool type --delay 20 "$1"
}

# The order panel's account A12345, a price and one lot (or <lots>) typed in; BUY or SELL
# clicked.
panel_order() {  # BUY|SELL, price[, lots]
  on_main 740 55  # the account box
  xdotool key ctrl+a
  xdotool type --delay 20 A12345
  xdotool key Tab
  on_main 760 81  # PRICE
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  on_main 922 81  # QUANTITY
  xdotool key ctrl+a
  xdotool type --delay 20 "${3:-1}"
  if [ "$1" = BUY ]; then on_main 751 161; else on_main 916 161; fi
}

# One lot (or <lots>) of the contract entered for A12345 in the order panel: BUY or SELL at a
# price, the deviation question answered Yes; the order's confirmation ("Orders information")
# is left open.
ask_from_panel() {  # BUY|SELL, price[, lots]
  local question
  panel_order "$@"
  question=$(window '^VEXA$')
  pause 0.5
  geometry "$question"
  click "$question" $((WIDTH / 2 - 65)) $((HEIGHT - 23))  # Yes
}

# The same, sent: the confirmation's OK.
send_from_panel() {  # BUY|SELL, price[, lots]
  local progress
  ask_from_panel "$@"
  progress=$(window '^Orders information$')
  pause 0.5
  geometry "$progress"
  click "$progress" $((WIDTH - 137)) $((HEIGHT - 24))  # OK
}

# One lot (or <lots>) of the contract for A12345 through the order panel at a price beyond the
# market (it fills at once): sent, and seen at the gateway.
order_panel() {  # BUY|SELL, price[, lots]
  local orders notices
  shown '^Order Done$'
  notices=${#SHOWN[@]}
  orders=$(sim_count 284)
  send_from_panel "$1" "$2" "${3:-1}"
  await_sim 284 "$orders" "the $1 at $2"
  # The fill's "Order Done" window is moved aside, clear of the next order's questions.
  done_windows_aside "$notices"
}

# Up to 3 s for a fill's "Order Done" window (more of them shown than <before>); then every one
# shown moves to the screen's right edge, clear of the main window's boxes and lists.
done_windows_aside() {  # before
  local id
  for _ in {1..30}; do
    shown '^Order Done$'
    [ "${#SHOWN[@]}" -gt "${1:-0}" ] && break
    pause 0.1
  done
  for id in $(xdotool search --onlyvisible --name '^Order Done$' 2>/dev/null); do
    xdotool windowmove "$id" 1040 600
  done
  pause 0.5
}

# The "Data,P/L" page shows A12345, whose last open position is then closed out: a BUY and a
# SELL of one HSIZ6 lot that fill. Each fill reloads the page, which asks the gateway for the
# positions (Tag 168). After the BUY the list holds the open position's row; after the SELL the
# simulator answers a flat row (bought 1, sold 1, net 0), and the list shows that row, not the
# open one: its bought, sold and net cells changed.
close_out_position() {  # shots folder
  local row queries
  row=$(main_box 300 12 60 564)  # Bid, Ask, Net, Bought, Sold of the first row
  on_main 46 170  # the "Data,P/L" tab
  type_into "$main" 68 525 A12345
  on_main 188 525  # Display
  # The order panel's contract, from the quote part (the entry takes it).
  on_main 60 14
  xdotool key ctrl+a
  xdotool type --delay 20 HSIZ6
  xdotool key Return
  queries=$(sim_count 168)
  order_panel BUY 30000
  await_sim 168 "$queries" "the positions after the BUY's fill"
  pause 1
  import -window "$main" "$1/data-pl-open.png"
  [ "$(count_colour "$1/data-pl-open.png" "$row" "rgb(0,0,0)" 30)" -gt 30 ] ||
    fail "the open position is not listed on the Data,P/L page"
  queries=$(sim_count 168)
  order_panel SELL 20001
  await_sim 168 "$queries" "the positions after the SELL's fill"
  pause 1
  import -window "$main" "$1/data-pl-closed.png"
  [ "$(count_colour "$1/data-pl-closed.png" "$row" "rgb(0,0,0)" 30)" -gt 30 ] ||
    fail "the flat row the simulator answers is not listed on the Data,P/L page"
  changed=$(compare -metric AE -crop "$row" "$1/data-pl-open.png" "$1/data-pl-closed.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 20 ] 2>/dev/null ||
    fail "the Data,P/L list still shows the open position ($changed pixels changed)"
  echo "Data,P/L: the closed-out position shows as the simulator's flat row ($changed pixels changed)"
}

# From a fill's "Order Done" notice to its OCO confirmed: "OCO" (top right) opens "Input OCO
# Order" for the fill and closes the notice; the OCO box ticks both legs, the limit leg's
# difference is typed, a shot of the wizard goes to <shots>/<name>.png, and Confirm asks "Are you
# sure?", whose window goes to $confirm for the caller to answer.
confirm_oco_wizard() {  # done notice, the limit leg's difference, shot name
  local wizard
  geometry "$1"
  click "$1" $((WIDTH - 44)) 23  # "OCO"
  wizard=$(window '^Input OCO Order$')
  # Another fill's notice may stay open: this one must close.
  for _ in {1..50}; do
    shown '^Order Done$'
    [[ " ${SHOWN[*]} " == *" $1 "* ]] || break
    pause 0.1
  done
  [[ " ${SHOWN[*]} " == *" $1 "* ]] && fail "OCO left the notice open"
  pause 0.5
  geometry "$wizard"
  click "$wizard" 30 135  # the OCO box: both legs
  pause 0.3
  type_into "$wizard" 195 406 "$2"
  pause 0.3
  import -window "$wizard" "$shots/$3.png"
  click "$wizard" $((WIDTH * 184 / 335)) $((HEIGHT - 35))  # Confirm
  confirm=$(window '^VEXA [0-9.]+$')  # "Are you sure?"
  geometry "$confirm"
}

# The OCO rules' file, a key of a rule in it, and a wait of up to 10 s for a line of it.
rules="$work/data/VEXA/DEMO01/OrderRule.ini"
rule_key() { sed -n "s/^ORDER_$1_$2=//p" "$rules"; }  # key, rule number
await_rules() {  # a line of OrderRule.ini, what it means
  for _ in {1..100}; do
    grep -q "^$1\$" "$rules" 2>/dev/null && return
    pause 0.1
  done
  fail "$2: $(cat "$rules" 2>/dev/null)"
}
# The boxes the rules left open answered, then the F.Keys page pictured in <shots>/<name>.png.
rules_page() {  # shot name
  for id in $(xdotool search --onlyvisible --name '^VEXA [0-9.]+$' 2>/dev/null); do
    xdotool windowfocus --sync "$id" key Return 2>/dev/null || true
  done
  on_main 41 173
  pause 1
  import -window root "$shots/$1.png"
}

# The simulator holds a contract's last price still (its order book at once, its feed from the
# contract's next turn on); the wait ends once it has taken the command.
hold_price() {  # contract, price
  local held
  held=$(grep -c '^hold: ' "$work/sim.err" || true)
  bash "$peers" push "$work" hold "$1" "$2"
  for _ in {1..100}; do
    [ "$(grep -c '^hold: ' "$work/sim.err" || true)" -gt "$held" ] && return
    pause 0.1
  done
  fail "the simulator did not hold $1 at $2"
}

# The gateway simulator's record of requests by tag (284 a local order, 259 its re-input, 153 a
# cancel, 241 a stop order): how many there are, the newest, a wait of up to 10 s for more than
# a count, and a check of the newest one's fields (a text it must hold).
sim_count() { grep -c "\"tag\":$1}" "$work/sim.out" || true; }
sim_last() { grep "\"tag\":$1}" "$work/sim.out" | tail -1; }
await_sim() {  # tag, count before, what was sent
  for _ in {1..100}; do
    [ "$(sim_count "$1")" -gt "$2" ] && return
    pause 0.1
  done
  fail "$3 did not reach the gateway"
}
expect_sim() {  # tag, text, what was sent
  sim_last "$1" | grep -qF -- "$2" || fail "$3 reached the gateway as: $(sim_last "$1")"
}
# A command to the simulator, once it has said that it took it (a line of its standard error,
# more of them than before): up to 10 s.
simulator() {  # the start of the line it says, the command's words...
  local said
  said=$(grep -c "^$1" "$work/sim.err" || true)
  bash "$peers" push "$work" "${@:2}"
  for _ in {1..100}; do
    [ "$(grep -c "^$1" "$work/sim.err" || true)" -gt "$said" ] && return
    pause 0.1
  done
  fail "the simulator did not take '${*:2}'"
}

# The supervisor SUP01 in a second program beside DEMO01's: its own settings folder with his
# messaging password, the same data folder, whose Network.ini names the office network (staff
# log in only there). Its main window goes to $sup_main; on_sup clicks it at a point given for
# the main window's 1024 x 770 size.
start_sup() {
  local office="$work/data/VEXA/Dorvane Securities/VEXA/application_settings" login agreement message
  mkdir -p "$office"
  mkdir -m 700 "$work/config-sup"
  printf '[NetworkConfig]\nNetworkUAT=I\n' >"$office/Network.ini"
  (umask 077
   awk -v password="$(cat "$work/broker/password.SUP01")" \
     '/^Password=/ { print "Password=" password; next } { print }' \
     "$work/config/VEXA.ini" >"$work/config-sup/VEXA.ini")
  (cd "$bin" && VEXA_CONFIG_HOME="$work/config-sup" XDG_DATA_HOME="$work/data" \
     XDG_CONFIG_HOME="$work/xdg-config" ASAN_OPTIONS=intercept_tls_get_addr=0:detect_leaks=0 \
     exec ./VEXA -noupdate -setLoginID=SUP01 -setLoginCredential=sup-password \
     >"$work/sup.out" 2>"$work/sup.err") &
  sup=$!
  # Enter moves from the id to the password, then to "Login", which it presses once the
  # gateway's locations enabled it: Enter again until the agreement shows.
  login=$(window '^Login ver')
  xdotool windowfocus --sync "$login" key Return key Return
  agreement=""
  for _ in {1..20}; do
    xdotool windowfocus --sync "$login" key Return 2>/dev/null || true
    for _ in {1..10}; do
      agreement=$(xdotool search --onlyvisible --name '^Agreement$' 2>/dev/null | head -1) || true
      [ -n "$agreement" ] && break 2
      pause 0.1
    done
  done
  [ -n "$agreement" ] || fail "the supervisor's login showed no agreement"
  xdotool windowfocus --sync "$agreement" key Return
  message=$(window '^Message$')
  xdotool windowfocus --sync "$message" key Return
  sup_main=$(window 'VEXA 3.2 \[User:SUP01\]')
}
on_sup() { xdotool windowraise "$sup_main"; click "$sup_main" $(($1 * main_w / 1024)) $(($2 * main_h / 770)) "${3:-1}"; }

# The order panel's sub-page list under its "Working", "Pending" and "Need Approval" tabs, and
# the colour of a local buy's or sell's rows there.
pages=$(main_box 330 130 669 262)
# shellcheck disable=SC2034 # sell_rows is read by the scripts that source this one
buy_rows="rgb(255,192,192)" sell_rows="rgb(255,255,192)"
# "Order Approval" of the newest order of the supervisor's "Need Approval" tab (its first row,
# double-clicked, listed in a buy's pink or a sell's yellow); its window goes to $approval.
open_approval() {  # [the row's colour]
  on_sup 843 247  # "Need Approval"
  await_colour "$sup_main" "$work/need-approval.png" "$pages" "${1:-$buy_rows}" 3 -gt 1000 ||
    fail "the order is not in the supervisor's Need Approval ($count row pixels)"
  on_sup 730 284 2
  approval=$(window '^Order Approval$')
}
# The supervisor decides on that order in "Order Approval": APPROVE or REJECT with the first
# reason of its box, the program's own remark; shot in <shots>/approval-<decision>[-<name>].png.
# The window takes the decision once the account's figures are in (the gateway's answers to its
# queries), and then hides; the simulator gets the decision (131 an approval, 130 a rejection).
decide() {  # approve|reject[, shot name[, the row's colour]]
  local tag=131 at=36
  [ "$1" = reject ] && tag=130 at=77
  local before
  before=$(sim_count "$tag")
  open_approval "${3:-}"
  pause 0.5
  xdotool windowraise "$approval"
  import -window "$approval" "$shots/approval-$1${2:+-$2}.png"
  for _ in {1..20}; do
    xdotool windowraise "$approval"
    geometry "$approval"
    click "$approval" $((WIDTH * at / 100)) $((HEIGHT * 37 / 100))
    for _ in {1..10}; do
      xdotool search --onlyvisible --name '^Order Approval$' >/dev/null 2>&1 || break 2
      pause 0.1
    done
  done
  xdotool search --onlyvisible --name '^Order Approval$' >/dev/null 2>&1 &&
    fail "Order Approval did not take the decision to $1"
  await_sim "$tag" "$before" "the supervisor's decision to $1"
  expect_sim "$tag" "SUP01" "the supervisor's decision to $1"
}
# A window shown now, and a wait of up to 5 s for one to be hidden or gone (false if still shown).
viewable() { [[ $(xwininfo -id "$1" 2>/dev/null) == *IsViewable* ]]; }
await_hidden() {  # window
  for _ in {1..50}; do
    viewable "$1" || return 0
    pause 0.1
  done
  return 1
}
# After the unlock, a question the lock held whose answer no longer fits the books or the market:
# up to 10 s for a box named <name> that tells why instead (its id in $told); the question asked
# again fails the run. Shots of the screen and of the box go to <shots>/<shot>.png, <shot>-box.png.
await_told() {  # question, name, the question (for a failure), what the box tells, shot
  local id
  told=""
  for _ in {1..100}; do
    viewable "$1" && fail "$3 is asked again"
    for id in $(xdotool search --onlyvisible --name "$2" 2>/dev/null); do
      [ "$id" != "$1" ] && [ "$id" != "${lock:-}" ] && told=$id
    done
    [ -n "$told" ] && break
    pause 0.1
  done
  [ -n "$told" ] || fail "after the unlock nothing tells that $4"
  pause 1
  import -window root "$shots/$5.png"
  import -window "$told" "$shots/$5-box.png"
}
# After the unlock, an order's confirmation the lock held checks its price against the market now
# before it shows again: the deviation question first, the confirmation not shown and nothing sent
# meanwhile; its shot in <shots>/<shot>.png, Yes clicked, then up to 10 s for the confirmation.
deviation_before_confirmation() {  # confirmation, orders sent before, shot
  local question
  question=$(window '^VEXA$')
  pause 0.5
  viewable "$1" && fail "the confirmation came back before its price was checked against the market now"
  [ "$(sim_count 284)" -eq "$2" ] || fail "the order was sent before its price was checked again"
  import -window "$question" "$shots/$3.png"
  geometry "$question"
  click "$question" $((WIDTH / 2 - 65)) $((HEIGHT - 23))  # Yes
  for _ in {1..100}; do
    viewable "$1" && return 0
    pause 0.1
  done
  fail "the order's confirmation did not come back after the deviation question"
}
# That box answered by Return: it closes, and the question does not come after it.
close_told() {  # question, the question (for a failure)
  xdotool windowfocus --sync "$told" key Return
  await_hidden "$told" || fail "the box told in place of $2 did not close on Return"
  viewable "$1" && fail "$2 is asked after the box"
  return 0
}
# The "Stop Limit" page's "Recover Order" (its tab clicked first when asked), the main window
# brought up over the others and notices moved aside: its query reaches the gateway, after
# whatever the program sent before the click.
# shellcheck disable=SC2120 # the tab is asked for only where another page is shown
recover_stop_orders() {  # [tab]
  local queries
  done_windows_aside
  xdotool windowactivate --sync "$main"
  [ -n "${1:-}" ] && on_main 262 170  # the "Stop Limit" tab
  queries=$(sim_count 243)
  on_main 419 428  # the page's Recover Order
  await_sim 243 "$queries" "the stop-limit page's query"
}
