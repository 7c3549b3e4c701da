#!/usr/bin/env bash
# Builds the release preset and runs what the program can do so far.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

cmake --preset release
cmake --build --preset release

bin="$root/build/release/bin"
cat <<TXT

VEXA release build is in $bin
What runs so far:
  - libVEXAClient.so: the client library's foundation (objects, threads, events,
    work dispatcher, process and text helpers); it has no exports yet.
  - The gateway simulator, the messaging broker and the GUI are not built yet.
Run the tests with scripts/test.sh.
TXT
