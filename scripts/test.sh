#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once as a
# normal build, once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (the library layers; the GUI is left out of the sanitizer pass).
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh || exit 1
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
status=0

cmake -S . -B build -G Ninja >/dev/null || exit 1
cmake --build build -j "$jobs" || exit 1
(cd build && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALLYRA_SANITIZE=ON \
      -DTALLYRA_WITH_APP=OFF -DTALLYRA_WITH_BENCH=OFF >/dev/null || exit 1
cmake --build build-asan -j "$jobs" || exit 1
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
   ctest --output-on-failure -j "$jobs" --timeout 900) || status=1

exit $status
