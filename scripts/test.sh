#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (Debug, ASan, UBSan) and runs every test, then
# the threaded suites under ThreadSanitizer, then bounded fuzzing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=true

# The C++ files the last commit and the working tree change are formatted as .clang-format says.
format_base=${VEXA_FORMAT_BASE:-HEAD~1}
if git rev-parse -q --verify "$format_base^{commit}" >/dev/null 2>&1; then
  mapfile -t changed < <(git diff --name-only --diff-filter=ACMR "$format_base" -- '*.cpp' '*.h')
  if [ ${#changed[@]} -ne 0 ]; then
    clang-format --dry-run --Werror "${changed[@]}"
  fi
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset dev
cmake --build --preset dev
ctest --preset dev --parallel "$jobs"

# The threaded suites (framework, foundation, IO, session, end-to-end client, the GUI's event
# bridge, shell and controller) again under ThreadSanitizer.
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan --parallel "$jobs"

# Bounded fuzzing: the libFuzzer targets in their own clang build (sanitizers and
# coverage on everything they link), each run for a while on a copy of its seed
# corpus so that the checked-in corpus stays as it is. A finding fails the run.
fuzz_seconds=${VEXA_FUZZ_SECONDS:-20}
if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; then
  fuzz_flags="-O1 -g -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_BENCH=OFF \
    -DCMAKE_C_FLAGS="$fuzz_flags" -DCMAKE_CXX_FLAGS="$fuzz_flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
  cmake --build build/fuzz --target KVXFrameFuzzer KVXLoaderFuzzer ReplyDecoderFuzzer
  for pair in KVXFrameFuzzer:frame KVXLoaderFuzzer:loader ReplyDecoderFuzzer:reply; do
    fuzzer=${pair%%:*}
    corpus=${pair#*:}
    run="build/fuzz/run/$corpus"
    rm -rf "$run"
    mkdir -p "$run/corpus"
    cp fuzz/corpus/"$corpus"/* "$run/corpus/"
    echo "fuzz: $fuzzer for ${fuzz_seconds}s"
    (cd "$run" && "$root/build/fuzz/bin/$fuzzer" -max_total_time="$fuzz_seconds" \
      -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 corpus)
  done
else
  echo "fuzz: clang not found; fuzzing skipped (the seed corpora ran as plain tests)"
fi
