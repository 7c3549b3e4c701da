#!/usr/bin/env bash
# The real VEXA binary's browser views on a virtual display, with the browser allowed to start
# (as root only with its sandbox switched off, which an ordinary user does not need): the
# information pages' hosts point at a loopback HTTPS server of the test, whose certificate the
# program trusts through [HTTP] CAFile. The "Market News" tab, then a contract-information window
# opened by a double-click on a "Foreign Futures" row, then the news tab again each show the
# server's page: the page reports the text it shows back to the server, and its colour is on
# the screen. The program must still run at the end, with no crash report written.
#
#   vexa-browser.sh <bin folder> <peers script> <shots folder> [openbox|twm]
for tool in openssl python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/setup.sh)"; exit 77; }
done
# The browser's sandbox cannot run as root; an ordinary user keeps it.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
server="" port=""

# A CA and a certificate for 127.0.0.1 signed by it, the pages' server on a free loopback port,
# and the settings pointing the pages at it. The browser keeps its data under $work.
before_vexa() {
  local tls="$work/tls"
  mkdir -p "$tls" "$work/home"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=VEXA test CA" \
    -keyout "$tls/ca.key" -out "$tls/ca.pem" 2>"$tls/openssl.log" || fail "no CA: $(cat "$tls/openssl.log")"
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$tls/server.key" \
    -out "$tls/server.csr" 2>>"$tls/openssl.log" || fail "no certificate request"
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' \
    >"$tls/server.ext"
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca.key" \
    -CAcreateserial -days 2 -extfile "$tls/server.ext" -out "$tls/server.pem" \
    2>>"$tls/openssl.log" || fail "no certificate: $(cat "$tls/openssl.log")"
  cat "$tls/server.pem" "$tls/server.key" >"$tls/server-chain.pem"
  python3 "$here/loopback-pages.py" "$tls/server-chain.pem" >"$work/pages.out" 2>"$work/pages.err" &
  server=$!
  trap 'status=$?; kill "$server" 2>/dev/null || true; cleanup "$status"' EXIT
  for _ in {1..100}; do
    port=$(head -1 "$work/pages.out" 2>/dev/null || true)
    [ -n "$port" ] && break
    kill -0 "$server" 2>/dev/null || fail "the pages' server ended: $(tail -3 "$work/pages.err")"
    pause 0.1
  done
  [ -n "$port" ] || fail "the pages' server did not start"
  printf '[Pages]\nNewsHost=https://127.0.0.1:%s\nContractInfoHost=https://127.0.0.1:%s\n[HTTP]\nCAFile=%s\n' \
    "$port" "$port" "$tls/ca.pem" >>"$work/config/VEXA.ini"
  export XDG_CACHE_HOME="$work/cache" HOME="$work/home"
}
# shellcheck source=vexa-session.sh
. "$here/vexa-session.sh"

# Up to 120 s (the browser's first start is slow on a busy machine) for the page at a path to
# report the text it shows; the program must stay up meanwhile.
await_seen() {  # path, what showed it
  local line=""
  for _ in {1..1200}; do
    line=$(grep -m1 "^seen $1 " "$work/pages.out" 2>/dev/null || true)
    [ -n "$line" ] && break
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended on $2: $(grep -v '^$' "$work/vexa.err" | tail -5)"
    pause 0.1
  done
  [ -n "$line" ] || fail "$2 showed no page from the server: $(tail -3 "$work/vexa.err")"
  [ "$line" = "seen $1 Loopback page $1" ] || fail "$2 showed other text: $line"
  echo "$2: the page reported \"${line#seen "$1" }\""
}
# How many pixels of the page's green a region (WxH+X+Y) of a window has on the screen, in
# $count; the shot of the screen cut to the window goes to <picture>.
page_green() {  # window, picture, region
  geometry "$1"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$2"
  count=$(count_colour "$2" "$3" "rgb(20,160,90)" 3)
}
# Up to 20 s for the page's green to fill a region of a window.
await_green() {  # window, picture, region, what showed it
  for _ in {1..100}; do
    page_green "$1" "$2" "$3"
    [ "$count" -gt 20000 ] && break
    pause 0.2
  done
  [ "$count" -gt 20000 ] || fail "$4 shows no page on the screen ($count green pixels)"
  echo "$4: $count pixels of the page's green"
}

# "Market News", the last tab of the upper row.
click "$main" 600 171
await_seen /marketnews/index.asp "the news tab"
# The first browser view makes Qt remake the main window's native window (for its OpenGL
# drawing): a new window id.
main=$(window 'VEXA 3.2 \[User:DEMO01\]')
await_green "$main" "$shots/news.png" "$(main_box 1024 520 0 200)" "the news tab"

# The "Foreign Futures" tab, in the upper row of tabs now (the chosen tab's row comes down), its
# first market's futures; a double-click on the first row opens the contract's information
# window, a new window of the program.
click "$main" 249 171
pause 1
click "$main" 313 276
await_colour "$main" "$work/foreign-futures.png" 650x380+8+325 "rgb(0,0,0)" 30 -gt 300 ||
  fail "no foreign futures rows ($count dark pixels)"
before=$(xdotool search --onlyvisible --pid "$vexa" 2>/dev/null | sort)
click "$main" 60 333 2
new_window() {
  info=""
  for _ in {1..100}; do
    info=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid "$vexa" 2>/dev/null | sort) | head -1)
    [ -n "$info" ] && break
    kill -0 "$vexa" 2>/dev/null || fail "VEXA ended on the double-click: $(tail -3 "$work/vexa.err")"
    pause 0.1
  done
  [ -n "$info" ] || fail "the double-click opened no contract-information window"
}
# Its id in $info and its name in $info_name. Qt may remake its native window for the browser's
# drawing (a new id, the old one gone) at any moment, also between the lookup and the name's read:
# it is then looked for again.
info_window() {
  for _ in {1..20}; do
    new_window
    info_name=$(xdotool getwindowname "$info" 2>/dev/null) && return
    pause 0.1
  done
  fail "the contract-information window kept going before its name could be read"
}
info_window
echo "contract-information window: '$info_name'"
# Its address is the host's page of the contract ("/en-us/...?id=N"): the first report of a path
# other than the news page's.
info_path=""
for _ in {1..900}; do
  info_path=$({ grep '^seen /' "$work/pages.out" || true; } | { grep -v '^seen /marketnews/' || true; } |
    head -1 | cut -d' ' -f2)
  [ -n "$info_path" ] && break
  kill -0 "$vexa" 2>/dev/null || fail "VEXA ended in the contract-information window: $(tail -3 "$work/vexa.err")"
  pause 0.1
done
[ -n "$info_path" ] || fail "the contract-information window showed no page from the server"
await_seen "$info_path" "the contract-information window"
# Found again: Qt may remake its native window for the browser's drawing, as it did the main
# window's.
first_name=$info_name
info_window
[ "$info_name" = "$first_name" ] || fail "another window: $info_name"
geometry "$info"
await_green "$info" "$shots/contract-info.png" "${WIDTH}x${HEIGHT}+0+0" "the contract-information window"

# The window moved off the main window's page area; the "Foreign Futures" page there has none
# of the page's green.
xdotool windowmove "$info" 1040 0
page_area=$(main_box 650 470 5 240)
for _ in {1..50}; do
  page_green "$main" "$shots/before-news-again.png" "$page_area"
  [ "$count" -lt 1000 ] && break
  pause 0.1
done
[ "$count" -lt 1000 ] || fail "the page's green is on the main window's page area ($count pixels)"

# The news tab again, in the upper row now: its page is still there, and the program still runs.
click "$main" 600 171
await_green "$main" "$shots/news-again.png" "$page_area" "the news tab shown again"
kill -0 "$vexa" 2>/dev/null || fail "VEXA ended: $(tail -3 "$work/vexa.err")"

dumps=$(find "$work/data" "$bin" -maxdepth 4 -name 'VEXA-*.dmp' -newer "$work/config/VEXA.ini" 2>/dev/null)
[ -z "$dumps" ] || fail "crash report written: $dumps"
echo "PASS: the browser views on $display${wm:+ under $wm} in ${SECONDS} s; screenshots in $shots"
