# Sourced by vexa-broker.sh and scripts/vexa-peers.sh: waiting on the processes they start
# without starting one a step. Each test that starts the peers pays for every process these
# scripts start, and forks are slow on a busy machine.

# pause SECONDS: sleep without a process (a read that nothing ever answers).
exec {never}<> <(:)
pause() { read -rt "$1" -u "$never" _ || true; }

# running PID: the process is there and has not ended. A broker or simulator outlives the script
# that started it, so once it ends it waits as a zombie for init to reap it, which can take
# seconds.
running() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
