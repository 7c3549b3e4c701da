#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (Debug, ASan, UBSan) and runs every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

cmake --preset dev
cmake --build --preset dev
jobs=$(nproc 2>/dev/null || echo 2)
ctest --preset dev --parallel "$jobs"
