#!/usr/bin/env bash
# Builds the release preset and runs the system against the gateway simulator and a private
# broker on free loopback ports: the client library in a short scripted session, the API
# library through a console host, and, with a display, the VEXA program.
#
#   scripts/demo.sh [--check]
#
# --check is CI's run of it: the same build with warnings as errors (preset release-werror), the
# same console runs, and in place of the interactive windows the program started on a virtual
# display of its own (Xvfb, under openbox) to its login window, logged in, and closed with "Yes";
# screenshots in build/release-werror/screenshots/demo. Any failure fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  -h | --help) sed -n '2,12p' "$0"; exit 0 ;;
  *) echo "usage: scripts/demo.sh [--check]" >&2; exit 2 ;;
esac
preset=release
[ "$check" -eq 1 ] && preset=release-werror

bash scripts/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

cmake --preset "$preset"
# The program, its libraries, modules and data, the simulator and the console hosts; no test.
cmake --build --preset "$preset" --target vexa_demo

bin="$root/build/$preset/bin"
work=$(mktemp -d)
sim=""
sim2=""
broker=""
cleanup() {
  for pid in $sim $sim2; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "$broker" ]; then bash "$root/qmx/vexa-broker.sh" stop "$broker" >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The gateway simulator on any free loopback port; its first line names the port.
"$bin/vexa-gatewaysim" 0 "$bin/VEXAServerProtocol.mdl" "$bin/GatewaySimReplies.txt" \
  --record "$work/requests.jsonl" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
sim=$!
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^port //p' "$work/sim.out")
  [ -n "$port" ] && break
  kill -0 "$sim" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "demo: the gateway simulator did not start" >&2
  cat "$work/sim.err" >&2
  exit 1
fi

# The client log goes into "log" beside the program that loads the library.
mkdir -p "$bin/log"
log_lines=$( (wc -l <"$bin/log/VEXAClient.log") 2>/dev/null || echo 0)

echo
echo "== vexa-gatewaysim listening on 127.0.0.1:$port"
echo "== vexa-client-demo: libVEXAClient.so in a scripted session"
VEXA_DEMO_PASSWORD=demo-password "$bin/vexa-client-demo" "127.0.0.1:$port" demo-trader
echo
echo "== Requests as the gateway simulator recorded them (one JSON line each)"
cat "$work/requests.jsonl"
echo
echo "== Client log ($bin/log/VEXAClient.log), this run"
tail -n +"$((log_lines + 1))" "$bin/log/VEXAClient.log" | tr -d '\r'

# The API library through a console host, as the program will load it. A private mosquitto
# (generated configuration and passwords) carries the prices and the order replies the second
# simulator publishes; that simulator answers an accepted login, names the broker as the
# messaging server, serves the demo market's reference data and keeps an order book that fills
# against its moving prices. The settings file of this run points the agent at both.
broker="$work/broker"
cat >"$work/broker-users.txt" <<'USERS'
gateway gwsim
client DEMO01 A12345 B67890 F012345 AE01 AE02
topic \RealTime\HKFEFeed\HSIZ6
topic \RealTime\HKFEFeed\HSIF7
topic \RealTime\HKFEFeed\HHIZ6
USERS
bash "$root/qmx/vexa-broker.sh" start "$broker" "$work/broker-users.txt" >/dev/null
broker_address=$(cat "$broker/address")
cat >"$work/prices.txt" <<'PRICES'
\RealTime\HKFEFeed\HSIZ6 25630
\RealTime\HKFEFeed\HSIF7 25672
\RealTime\HKFEFeed\HHIZ6 9128
PRICES
sed 's/^0 acct=8800123 | OK$/0 acct=8800123 | P/' "$bin/GatewaySimReplies.txt" >"$work/agent-replies.txt"
printf '274 | F\n281 | Pass\n239 | %s\n' "$broker_address" >>"$work/agent-replies.txt"
cat "$bin/ReferenceReplies.txt" >>"$work/agent-replies.txt"
"$bin/vexa-gatewaysim" 0 "$bin/VEXAServerProtocol.mdl" "$work/agent-replies.txt" \
  --record "$work/agent-requests.jsonl" --orders --prices "$work/prices.txt" --price-rate 4 \
  --broker "$broker_address" --broker-user gwsim --broker-password-file "$broker/password.gwsim" \
  </dev/null >"$work/sim2.out" 2>"$work/sim2.err" &
sim2=$!
port2=""
for _ in $(seq 1 100); do
  port2=$(sed -n 's/^port //p' "$work/sim2.out")
  [ -n "$port2" ] && break
  kill -0 "$sim2" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$port2" ]; then
  echo "demo: the second gateway simulator did not start" >&2
  exit 1
fi
mkdir -p "$work/config" "$work/data"
(umask 077
 printf '[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0.1:%s\nGatewayDefault1=127.0.0.1:%s\n[Messaging]\nPassword=%s\n' \
   "$port2" "$port2" "$(cat "$broker/password.DEMO01")" >"$work/config/VEXA.ini")
echo
echo "== vexa-agent-demo: libVEXAApi.so against vexa-gatewaysim on 127.0.0.1:$port2, prices via $broker_address"
VEXA_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" VEXA_DEMO_PASSWORD=demo-password VEXA_DEMO_PRICES=1 \
  "$bin/vexa-agent-demo" DEMO01 2>/dev/null | grep -v '^Recved\|^ZqIO\|^close\|^process\|^m_acctNo\|^account mapping\|^(nil)'

# The GUI program against peers of its own (a broker and a simulator started by
# scripts/vexa-peers.sh; log in as DEMO01 with any password), then as the supervisor SUP01.
if [ "$check" -eq 1 ]; then
  echo
  echo "== VEXA on a virtual display (Xvfb, openbox): its login window, logged in as DEMO01, closed"
  shots="$root/build/$preset/screenshots/demo"
  status=0
  bash "$root/tests/gui/xvfb/vexa-demo.sh" "$bin" "$root/scripts/vexa-peers.sh" "$shots" openbox ||
    status=$?
  if [ "$status" -ne 0 ]; then
    echo "demo: the program's run on a virtual display failed (status $status; screenshots in $shots)" >&2
    exit 1
  fi
  echo "== VEXA reached its login and main windows; screenshots in $shots"
  exit 0
elif [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  gui="$work/gui"
  bash "$root/scripts/vexa-peers.sh" start "$bin" "$gui"
  echo
  echo "== VEXA: log in as DEMO01 (any password); an order over 100 lots (up to 500) waits for"
  echo "   the supervisor's approval; close the window to go on as the supervisor"
  (cd "$bin" && VEXA_CONFIG_HOME="$gui/config" XDG_DATA_HOME="$gui/data" ./VEXA -noupdate \
     -setLoginID=DEMO01) || true
  # Staff log in only where the per-user settings folder's Network.ini names the office
  # network; the supervisor has a messaging password of his own.
  office="$gui/data/VEXA/Dorvane Securities/VEXA/application_settings"
  mkdir -p -m 700 "$office"
  printf '[NetworkConfig]\nNetworkUAT=I\n' >"$office/Network.ini"
  mkdir -p -m 700 "$gui/config-sup"
  (umask 077
   awk -v password="$(cat "$gui/broker/password.SUP01")" \
     '/^Password=/ { print "Password=" password; next } { print }' \
     "$gui/config/VEXA.ini" >"$gui/config-sup/VEXA.ini")
  echo
  echo "== VEXA: log in as SUP01 (any password); DEMO01's orders over 100 lots are in the"
  echo "   \"Need Approval\" tab of the order panel; close the window to end the demo"
  (cd "$bin" && VEXA_CONFIG_HOME="$gui/config-sup" XDG_DATA_HOME="$gui/data" ./VEXA -noupdate \
     -setLoginID=SUP01) || true
  bash "$root/scripts/vexa-peers.sh" stop "$gui"
else
  echo
  echo "== No display (DISPLAY is not set): VEXA is not started; the console host above ran instead."
fi

cat <<TXT

VEXA release build is in $bin
What runs so far:
  - libVEXAClient.so: the client library with its session, heartbeat, client log and all
    197 exported calls, shown above against vexa-gatewaysim.
  - libVEXAApi.so: the API library loaded through ZqQueryLib, logging in, loading the
    demo market, answering queries, printing prices through the broker, placing an order
    that fills and cancelling another, with their replies arriving through the broker.
  - The VEXA program (with a display): login with its agreement and message, the main
    window with a contract's quote lists and five live depth levels, the connection lights,
    order entry (BUY/SELL, tickets, progress windows, amend, done notice, OCO wizard), the
    order panels and every tab, the trade windows, pickers, margin tools and information
    pages. README.md's "Not there yet" says what is still to come.
Run the tests with scripts/test.sh.
TXT
