#!/usr/bin/env bash
# The peers the VEXA program talks to, for the demo and the tests: a private mosquitto broker and
# a gateway simulator that accepts DEMO01, serves the demo market, keeps an order book and
# publishes moving prices through the broker. Everything lives in <dir>.
#
#   vexa-peers.sh start   <bin> <dir>   start both; <dir>/config/VEXA.ini points the program at
#                                        them, <dir>/data is a fresh XDG_DATA_HOME
#   vexa-peers.sh push    <dir> <cmd>   one command to the simulator ("push 5": link lost;
#                                        "refuse", then "accept": the gateway down, then back)
#   vexa-peers.sh restart-broker <dir>  the broker goes down and comes back on the same port
#   vexa-peers.sh stop    <dir>         stop both
#
# VEXA_PEERS_REPLIES, when set at start, names a file of extra reply lines (the format of
# data/GatewaySimReplies.txt) added to the simulator's script, e.g. a second factor for a user:
#   281 user=DEMO01 | DEMO01~:~<code text>~:~<QR picture address>
#   282 user=DEMO01 pass=<passcode> | T
# VEXA_PEERS_REFERENCE, when set at start, names the reference data replies used instead of the
# program folder's ReferenceReplies.txt (the start-up benchmark's larger default set).
set -euo pipefail
root=$(cd "${BASH_SOURCE[0]%/*}/.." && pwd)
broker_script="$root/qmx/vexa-broker.sh"

die() { echo "vexa-peers: $*" >&2; exit 1; }

# shellcheck source=../qmx/vexa-process.sh
. "$root/qmx/vexa-process.sh"

start() {
  local bin=$1 dir=$2
  # The program's settings folder and its fresh XDG_DATA_HOME, private as the program makes them.
  mkdir -p "$dir"
  mkdir -p -m 700 "$dir/config" "$dir/data"
  # Every price topic the program subscribes to is listed, or the broker refuses it: the local
  # futures here, the indexes and options from LocalPrices.txt, the foreign futures and options
  # of the demo market from ForeignPrices.txt. DEMO01 is an AE (user type 2): the program
  # subscribes its accounts' AE codes for the order replies. The supervisor SUP01 (type 0)
  # subscribes every account's ("ALL"); VEXA.ini holds DEMO01's messaging password,
  # <dir>/broker/password.SUP01 the supervisor's.
  cat >"$dir/broker-users.txt" <<'USERS'
gateway gwsim
client DEMO01 A12345 B67890 F012345 AE01 AE02
client SUP01 ALL
topic \RealTime\HKFEFeed\HSIZ6
topic \RealTime\HKFEFeed\HSIF7
topic \RealTime\HKFEFeed\HSIH7
topic \RealTime\HKFEFeed\HHIZ6
topic \RealTime\HKFEFeed\MHIZ6
USERS
  awk '!/^#/ && NF { print "topic " $1 }' "$bin/LocalPrices.txt" "$bin/ForeignPrices.txt" \
    >>"$dir/broker-users.txt"
  bash "$broker_script" start "$dir/broker" "$dir/broker-users.txt" >/dev/null
  local broker_address
  read -r broker_address <"$dir/broker/address"
  cat >"$dir/prices.txt" <<'PRICES'
\RealTime\HKFEFeed\HSIZ6 25630 1
\RealTime\HKFEFeed\HSIF7 25672 1
\RealTime\HKFEFeed\HSIH7 25540 1
\RealTime\HKFEFeed\HHIZ6 9128 1
\RealTime\HKFEFeed\MHIZ6 25630 1
PRICES
  cat "$bin/LocalPrices.txt" "$bin/ForeignPrices.txt" >>"$dir/prices.txt"
  sed 's/^0 acct=8800123 | OK$/0 acct=8800123 | P/' "$bin/GatewaySimReplies.txt" >"$dir/replies.txt"
  printf '274 | F\n281 | Pass\n239 | %s\n' "$broker_address" >>"$dir/replies.txt"
  # Lines naming a user answer that user before the lines above.
  if [ -n "${VEXA_PEERS_REPLIES:-}" ]; then
    cat "$VEXA_PEERS_REPLIES" >>"$dir/replies.txt" || die "cannot read $VEXA_PEERS_REPLIES"
  fi
  cat "${VEXA_PEERS_REFERENCE:-$bin/ReferenceReplies.txt}" >>"$dir/replies.txt" ||
    die "cannot read ${VEXA_PEERS_REFERENCE:-$bin/ReferenceReplies.txt}"
  mkfifo "$dir/sim.in"
  # The simulator reads commands ("push 5") from its standard input; a writer that never
  # closes keeps it open. The feed moves one contract an update, in turn: at 200 a second each
  # of the about 230 contracts moves about once a second.
  (exec 3<>"$dir/sim.in" {never}<&-; exec "$bin/vexa-gatewaysim" 0 "$bin/VEXAServerProtocol.mdl" \
     "$dir/replies.txt" --orders --prices "$dir/prices.txt" --price-rate 200 \
     --broker "$broker_address" --broker-user gwsim \
     --broker-password-file "$dir/broker/password.gwsim" <&3 >"$dir/sim.out" 2>"$dir/sim.err") &
  local sim=$! port="" i key value
  echo "$sim" >"$dir/sim.pid"
  # The output file may not exist yet when the machine is busy; up to 20 s for the port line.
  for ((i = 0; i < 200; i++)); do
    if [ -f "$dir/sim.out" ]; then
      while read -r key value; do [ "$key" = port ] && { port=$value; break; }; done <"$dir/sim.out"
    fi
    [ -n "$port" ] && break
    kill -0 "$sim" 2>/dev/null || break
    pause 0.1
  done
  [ -n "$port" ] || { cat "$dir/sim.err" >&2; die "the gateway simulator did not start"; }
  local password
  read -r password <"$dir/broker/password.DEMO01"
  (umask 077
   printf '[Boot]\nAddressPageHost=127.0.0.1\nAddressPagePort=1\nGatewayDefault0=127.0.0.1:%s\nGatewayDefault1=127.0.0.1:%s\n[Messaging]\nPassword=%s\n' \
     "$port" "$port" "$password" >"$dir/config/VEXA.ini")
  echo "$port" >"$dir/sim.port"
}

stop() {
  local dir=$1
  if [ -f "$dir/sim.pid" ]; then
    local pid i
    read -r pid <"$dir/sim.pid"
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do running "$pid" || break; pause 0.1; done
    rm -f "$dir/sim.pid"
  fi
  [ -d "$dir/broker" ] && bash "$broker_script" stop "$dir/broker" >/dev/null 2>&1 || true
}

case "${1:-}" in
  start) [ $# -eq 3 ] || die "usage: start <bin> <dir>"; start "$2" "$3" ;;
  push) [ $# -ge 3 ] || die "usage: push <dir> <command>"; printf '%s\n' "${*:3}" >"$2/sim.in" ;;
  restart-broker) [ $# -eq 2 ] || die "usage: restart-broker <dir>"
    bash "$broker_script" restart "$2/broker" >/dev/null ;;
  stop) [ $# -eq 2 ] || die "usage: stop <dir>"; stop "$2" ;;
  *) die "usage: vexa-peers.sh start|push|restart-broker|stop ..." ;;
esac
