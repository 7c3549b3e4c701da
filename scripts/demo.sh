#!/usr/bin/env bash
# Builds the release preset and runs what the program can do so far: the client library in a
# short scripted session against the gateway simulator on a free loopback port.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

cmake --preset release
cmake --build --preset release

bin="$root/build/release/bin"
work=$(mktemp -d)
sim=""
cleanup() {
  if [ -n "$sim" ]; then
    kill "$sim" 2>/dev/null || true
    wait "$sim" 2>/dev/null || true
  fi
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

cat <<TXT

VEXA release build is in $bin
What runs so far:
  - libVEXAClient.so: the client library with its session, heartbeat, client log and all
    197 exported calls, shown above against vexa-gatewaysim.
  - The API library, the messaging broker and the GUI are not built yet.
Run the tests with scripts/test.sh.
TXT
