#!/usr/bin/env bash
# Installs what is missing, then builds and tests in three steps:
#   1. gcc, optimised as scripts/run.sh builds it (build/): the program and
#      the benchmarks (built, not run), so that gcc's warnings (-Werror) stop
#      the run as they would stop run.sh;
#   2. clang with AddressSanitizer and UndefinedBehaviorSanitizer
#      (build-san/): every test, the application's and the oracle tests
#      (our reader and writer against independent ones) included;
#   3. the fuzz targets of build 2: each one's corpus, then FUZZ_SECONDS
#      (default 20) of fuzzing (scripts/fuzz.sh).
# Prints ctest's summary of step 2 and the executions per fuzz target;
# exits non-zero when anything failed. Builds and tests run with a PATH that
# holds only the programs of the packages scripts/setup.sh installs (and of
# every Debian system), so a test that needs a program setup does not install
# fails here as it would on a fresh machine. Both builds are unity builds
# (each library and test program compiled as a few large files), which more
# than halves the compile time; a name defined twice at file scope in one
# layer stops them. Compiles go through ccache when it is installed; its cache
# is the user's, outside the clone (a unity file names its sources by their
# full paths, so only a clone in the same folder hits its entries).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
jobs=$(nproc)
status=0

in_ci() { [ -n "${CI:-}" ] && [ "$CI" != "false" ] && [ "$CI" != "0" ]; }

if tools=$(/usr/bin/python3 scripts/outside_tools.py path build-path); then
  export PATH="$tools"
elif in_ci; then
  echo "test.sh: cannot make the PATH of setup's packages" >&2
  exit 1
else
  echo "test.sh: building and testing with the whole PATH (not a dpkg system?)" >&2
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # The precompiled headers need the sloppiness.
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi
export QT_QPA_PLATFORM=offscreen

echo "== 1/3 gcc, optimised (build/): the program and the benchmarks"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DTALLYRA_WITH_BENCH=ON \
  "${launcher[@]}" >/dev/null || exit 1
cmake --build build -j "$jobs" --target tallyra benchmarks || exit 1

echo "== 2/3 clang, AddressSanitizer and UndefinedBehaviorSanitizer (build-san/): every test"
# Each test program runs as a few ctest tests, each a share of its cases.
CC=clang CXX=clang++ cmake -S . -B build-san -G Ninja -DTALLYRA_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  "-DCMAKE_CXX_FLAGS_DEBUG=-O0 -gline-tables-only" -DTALLYRA_TEST_SHARDS=4 -DTALLYRA_WITH_BENCH=OFF -DCMAKE_UNITY_BUILD=ON \
  "${launcher[@]}" >/dev/null || exit 1
# ccache serves a precompiled header, and every file compiled with it, only
# when the header it is made from is older than the compile; CMake writes that
# header anew in a new build folder. There it is dated back; where a header
# was already made from it, its date stays, so that a changed one is remade.
for h in build-san/tests/CMakeFiles/*/cmake_pch.hxx; do
  [ -e "$h" ] && [ ! -e "$h.pch" ] && touch -d 2000-01-01 "$h" "$h.cxx"
done
cmake --build build-san -j "$jobs" || exit 1
(cd build-san && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" --timeout 1800) || status=1

echo "== 3/3 fuzzing (build-san/)"
FUZZ_BUILD_DIR=build-san bash scripts/fuzz.sh || status=1

exit $status
