#!/usr/bin/env bash
# Runs .ci/run as CI meets it: a fresh clone of one commit (this repository's HEAD unless a ref
# is given), an empty compiler cache, and a bare environment: PATH, HOME (an empty folder) and
# LANG alone, so no XDG_RUNTIME_DIR, display, D-Bus session or sound server reaches the tests.
#
#   scripts/ci-fresh.sh [--keep] [--cores N] [<ref>]
#
# --cores N runs it on N cores (taskset), as a smaller CI machine would; --keep leaves the
# folder behind after a green run (a red one is always kept). Prints the time taken and the
# test totals; the exit status is .ci/run's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

keep=0 cores="" ref=HEAD
while [ $# -gt 0 ]; do
  case "$1" in
    --keep) keep=1 ;;
    --cores) cores=${2:?--cores needs a number}; shift ;;
    -h | --help) sed -n '2,10p' "$0"; exit 0 ;;
    *) ref=$1 ;;
  esac
  shift
done

commit=$(git -C "$root" rev-parse --verify "$ref^{commit}")
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-ci-fresh.XXXXXX")
mkdir -p "$work/home" "$work/ccache"
git clone --quiet --no-local "$root" "$work/repo"
git -C "$work/repo" checkout --quiet --detach "$commit"

pin=()
if [ -n "$cores" ]; then
  pin=(taskset -c "0-$((cores - 1))")
fi

echo "ci-fresh: $(git -C "$work/repo" log -1 --format='%h %s' | cut -c1-100)"
echo "ci-fresh: in $work${cores:+, on $cores cores}"
start=$(date +%s)
set +e
(
  cd "$work/repo"
  "${pin[@]}" env -i PATH="$PATH" HOME="$work/home" LANG=C.UTF-8 CI=true \
    CCACHE_DIR="$work/ccache" bash .ci/run </dev/null
) 2>&1 | tee "$work/ci.log"
status=${PIPESTATUS[0]}
set -e
elapsed=$(($(date +%s) - start))

echo "ci-fresh: .ci/run exited $status after $((elapsed / 60))m$((elapsed % 60))s"
# ctest's closing lines, one pair for each preset it ran.
grep -E '^[0-9]+% tests passed|^Total Test time' "$work/ci.log" | sed 's/^/ci-fresh: /' || true
if [ "$status" -eq 0 ] && [ "$keep" -eq 0 ]; then
  rm -rf "$work"
else
  echo "ci-fresh: the clone, its builds and the log (ci.log) are kept in $work"
fi
exit "$status"
