#!/usr/bin/env bash
# Installs what is missing, builds the dev preset (Debug, ASan, UBSan) and runs every test, then
# the threaded suites under ThreadSanitizer, then bounded fuzzing; beside them, what the README's
# first command builds (scripts/demo.sh --check: the release build with the system compiler,
# warnings as errors, and the program started to its login window on a virtual display); prints
# the time each stage took.
#
# Stages overlap where one mostly waits. The real program's runs on a virtual display (the tests
# labelled "xvfb") wait on the program far more than they compute: they start once the program
# is built and run beside the rest of the build and the other tests. The ThreadSanitizer and fuzz
# builds run at a lower priority beside the tests before them, on what those leave of the
# processors. Every test still runs, each as before.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

start=$(date +%s)
stages=()
# stage <name> <first second> [<last second>]: a line now, and a row of the closing table.
stage() {
  local last=${3:-$(date +%s)}
  stages+=("$(printf '%-30s %5ds   (%5ds to %5ds)' "$1" $((last - $2)) $(($2 - start)) \
    $((last - start)))")
  printf 'stage: %s took %ds\n' "$1" $((last - $2))
}
background=()
# A job beside the script ends with it, and every process it started (ctest's tests) with it.
kill_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do kill_tree "$child"; done
  kill "$1" 2>/dev/null || true
}
finish() {
  local status=$? pid
  for pid in "${background[@]}"; do kill_tree "$pid"; done
  echo "stages (seconds from the start):"
  local row
  for row in "${stages[@]}"; do echo "  $row"; done
  printf '  %-30s %5ds\n' whole $(($(date +%s) - start))
  return $status
}
trap finish EXIT

t=$(date +%s)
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
stage set-up "$t"

jobs=$(nproc 2>/dev/null || echo 2)
logs=build/ci-logs
rm -rf "$logs"
mkdir -p "$logs"
failed=()

# A job beside the script: its output goes to $logs/<name>.log, its status to <name>.status and
# the second it ended to <name>.end.
beside() {
  local name=$1
  shift
  (
    set +e
    "$@" >"$logs/$name.log" 2>&1
    echo $? >"$logs/$name.status"
    date +%s >"$logs/$name.end"
  ) &
  background+=($!)
}
# Waits for a job started by beside, prints its log when asked to or when it failed; false when
# it failed.
await() {
  local name=$1 show=${2:-failed}
  while [ ! -f "$logs/$name.status" ]; do sleep 1; done
  local status
  status=$(cat "$logs/$name.status")
  if [ "$show" = always ] || [ "$status" -ne 0 ]; then cat "$logs/$name.log"; fi
  [ "$status" -eq 0 ]
}

# ---- dev: the program and its peers first, then its runs on a virtual display beside the rest.
t=$(date +%s)
cmake --preset dev

# The other builds' configurations beside the dev build, at normal priority: a configuration is
# one process a step, mostly waiting on the compiler's probes, and at a low priority beside the
# builds it took six minutes where alone it takes half of one.
beside tsan-configure cmake --preset tsan
beside demo-configure cmake --preset release-werror
# Line tables only (-g1), as in the dev preset: a finding's stack still gives files and lines.
fuzz_flags="-O1 -g1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
fuzz=0
if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; then
  fuzz=1
  beside fuzz-configure env CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug -DVEXA_BUILD_TESTS=OFF -DVEXA_BUILD_BENCH=OFF -DVEXA_WERROR=ON \
    "-DCMAKE_C_FLAGS=$fuzz_flags" "-DCMAKE_CXX_FLAGS=$fuzz_flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address,undefined
fi

cmake --build --preset dev --target VEXA vexa-gatewaysim
stage "dev build: the program" "$t"

# Two runs at a time, three from 8 processors: each keeps up to a processor busy (the program
# under ASan, the simulator's prices, Xvfb, the scripts' polling), and four side by side on 8
# cores made every run two to three times as long and left the build half the machine. The
# longest start first (their COST). ctest reads the test list once, at its start: the test
# programs are built after it has, so it never reads one being written.
xvfb_jobs=2
[ "$jobs" -ge 8 ] && xvfb_jobs=3
xvfb_start=$(date +%s)
beside xvfb env ASAN_OPTIONS=intercept_tls_get_addr=0 \
  ctest --test-dir build/dev/tests/gui -L xvfb --parallel "$xvfb_jobs" --output-on-failure \
  --no-tests=error
for _ in $(seq 1 600); do
  grep -q 'Start ' "$logs/xvfb.log" 2>/dev/null && break
  [ -f "$logs/xvfb.status" ] && break
  sleep 0.1
done

t=$(date +%s)
nice -n 10 cmake --build --preset dev
stage "dev build: the rest" "$t"

# ---- the ThreadSanitizer and fuzz builds beside the dev tests, below them (the fuzz build below
# the ThreadSanitizer build, whose tests come first).
await tsan-configure || exit 1
tsan_build_start=$(date +%s)
beside tsan-build nice -n 15 cmake --build --preset tsan

# ---- the demo's release build, with the compiler a user of the README has, below the dev tests
# and the ThreadSanitizer build and above the fuzz build (its chain of large sources ends last
# otherwise); then scripts/demo.sh --check (its build then has nothing left to do) runs its
# console hosts and starts the program to its login window, at normal priority, so that its
# waits on the program are not starved by the builds.
demo_start=$(date +%s)
await demo-configure || exit 1
# The OCO explorer's wide run is built there too (three sources more) and runs beside, once built.
beside demo bash -c "nice -n 17 cmake --build --preset release-werror --target vexa_demo \
  gui_oco_explorer_tests && touch $logs/release.built &&
  echo \"demo: release build done after \$((\$(date +%s) - $demo_start))s\" &&
  bash scripts/demo.sh --check"
explorer_start=$(date +%s)
beside explorer bash -c "until [ -f $logs/release.built ] || [ -f $logs/demo.status ]; do
    sleep 1; done
  [ -f $logs/release.built ] || { echo 'explorer: the release build failed (see demo)'; exit 1; }
  ctest --test-dir build/release-werror -L oco_explorer --output-on-failure --no-tests=error"

fuzz_seconds=${VEXA_FUZZ_SECONDS:-20}
if [ "$fuzz" -eq 1 ]; then
  await fuzz-configure || exit 1
  fuzz_build_start=$(date +%s)
  beside fuzz-build nice -n 19 \
    cmake --build build/fuzz --target KVXFrameFuzzer KVXLoaderFuzzer ReplyDecoderFuzzer
fi

t=$(date +%s)
ctest --preset dev --parallel "$jobs" --label-exclude xvfb || failed+=("dev tests")
stage "dev tests" "$t"

if await tsan-build; then
  stage "tsan build (beside)" "$tsan_build_start" "$(cat "$logs/tsan-build.end")"
else
  exit 1
fi

t=$(date +%s)
ctest --preset tsan --parallel "$jobs" || failed+=("tsan tests")
stage "tsan tests" "$t"

# ---- bounded fuzzing: the libFuzzer targets in their own clang build (sanitizers and coverage
# on everything they link), each run for a while on a copy of its seed corpus so that the
# checked-in corpus stays as it is, beside the runs still going on. A finding fails the run.
if [ "$fuzz" -eq 1 ]; then
  await fuzz-build || exit 1
  stage "fuzz build (beside)" "$fuzz_build_start" "$(cat "$logs/fuzz-build.end")"
  t=$(date +%s)
  # Only the runs on the virtual display and the demo's check may still go on beside them, and
  # they mostly wait: with a processor for each, the fuzzers run side by side, each for the same
  # time as one after another.
  # fuzz_one <fuzzer> <run directory>: one fuzzer for the set time on its copy of the corpus.
  fuzz_one() {
    (cd "$2" && "$root/build/fuzz/bin/$1" -max_total_time="$fuzz_seconds" -rss_limit_mb=2048 \
      -timeout=10 -print_final_stats=1 corpus)
  }
  fuzzers_beside=()
  for pair in KVXFrameFuzzer:frame KVXLoaderFuzzer:loader ReplyDecoderFuzzer:reply; do
    fuzzer=${pair%%:*}
    corpus=${pair#*:}
    run="build/fuzz/run/$corpus"
    rm -rf "$run"
    mkdir -p "$run/corpus"
    cp fuzz/corpus/"$corpus"/* "$run/corpus/"
    echo "fuzz: $fuzzer for ${fuzz_seconds}s"
    if [ "$jobs" -ge 4 ]; then
      beside "fuzz-$fuzzer" fuzz_one "$fuzzer" "$run"
      fuzzers_beside+=("$fuzzer")
    else
      fuzz_one "$fuzzer" "$run" || failed+=("fuzz $fuzzer")
    fi
  done
  for fuzzer in "${fuzzers_beside[@]}"; do
    await "fuzz-$fuzzer" always || failed+=("fuzz $fuzzer")
  done
  stage fuzzing "$t"
else
  echo "fuzz: clang not found; fuzzing skipped (the seed corpora ran as plain tests)"
fi

await xvfb always || failed+=("xvfb runs")
stage "dev xvfb runs (beside)" "$xvfb_start" "$(cat "$logs/xvfb.end")"

await demo always || failed+=("demo --check")
stage "demo --check (beside)" "$demo_start" "$(cat "$logs/demo.end")"

await explorer always || failed+=("OCO explorer (release)")
stage "OCO explorer, release (beside)" "$explorer_start" "$(cat "$logs/explorer.end")"

if [ ${#failed[@]} -ne 0 ]; then
  echo "failed: ${failed[*]}"
  exit 1
fi
