#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs each one: its corpus folders first, then
# FUZZ_SECONDS (default 20) of fuzzing. Prints the executions per target. A
# crash, leak, sanitizer report, hang (over 10 s for one input) or an
# allocation over 2 GB is a finding: the input is left under
# build-san/fuzz/findings/ and the script exits non-zero.
#
# Targets are declared with tallyra_fuzz_target() (tests/CMakeLists.txt).
# The build is the sanitizer build of scripts/test.sh (build-san/, made here
# when it does not exist yet), which also runs every corpus input once in
# ctest. Inputs that fuzzing found new are kept in build-san/fuzz/corpus/<target>,
# so a later run starts from them. Environment: FUZZ_SECONDS, FUZZ_JOBS
# (targets run at once, default nproc), FUZZ_BUILD_DIR (default build-san).
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
jobs=${FUZZ_JOBS:-$(nproc)}
build=${FUZZ_BUILD_DIR:-build-san}

if ! grep -q '^TALLYRA_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  launcher=()
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  # As scripts/test.sh configures it.
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTALLYRA_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
    "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only" -DTALLYRA_TEST_SHARDS=4 -DTALLYRA_WITH_BENCH=OFF \
    "${launcher[@]}" >/dev/null || exit 1
fi
cmake --build "$build" -j "$jobs" --target fuzz_targets || exit 1

manifest="$build/fuzz-targets.txt"
mapfile -t lines <"$manifest"
if ((${#lines[@]} == 0)); then
  echo "fuzz: no targets in $manifest" >&2
  exit 1
fi
mkdir -p "$build/fuzz/corpus" "$build/fuzz/findings" "$build/fuzz/logs"

# One line of the manifest, split at "|": <name> <executable> <its libFuzzer options> <corpus folder>...
run_target() {
  local name=$1 exe=$2 options
  read -r -a options <<<"$3"
  shift 3
  local log="$build/fuzz/logs/$name.log"
  mkdir -p "$build/fuzz/corpus/$name"
  # The first folder receives what fuzzing finds new; the committed corpus is only read.
  UBSAN_OPTIONS=print_stacktrace=1 "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/fuzz/findings/$name-" "${options[@]}" "$build/fuzz/corpus/$name" "$@" >"$log" 2>&1
  echo $? >"$log.rc"
}

echo "fuzz: ${#lines[@]} targets, corpus then ${seconds} s each, $jobs at a time"
for line in "${lines[@]}"; do
  IFS='|' read -r -a fields <<<"$line"
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
  run_target "${fields[@]}" &
done
wait

status=0
for line in "${lines[@]}"; do
  IFS='|' read -r -a fields <<<"$line"
  name=${fields[0]}
  log="$build/fuzz/logs/$name.log"
  rc=$(cat "$log.rc" 2>/dev/null || echo 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  corpus=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  if [ "$rc" -eq 0 ]; then
    printf 'fuzz: %-26s %10s executions, %5s inputs in corpus, no finding\n' "$name" "${execs:-?}" "${corpus:-?}"
  else
    status=1
    printf 'fuzz: %-26s %10s executions, FINDING (exit %s)\n' "$name" "${execs:-?}" "$rc"
    tail -n 60 "$log" | sed 's/^/    /'
    echo "    the input is under $build/fuzz/findings/$name-*; once mended, add it to ${fields[3]}"
  fi
done
exit $status
