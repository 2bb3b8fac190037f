#!/usr/bin/env bash
# Installs what is missing, builds Tallyra and starts it.
#
# Tallyra is a desktop program: it needs a desktop session (an X or Wayland
# display). Without one it says so and ends; to check it headless:
#   QT_QPA_PLATFORM=offscreen bash scripts/run.sh   runs it without showing anything
#   xvfb-run bash scripts/run.sh                    runs it on a virtual display
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Configured once; later starts only build what changed.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON -DTALLYRA_WITH_BENCH=OFF
fi
cmake --build build --target tallyra
exec ./build/app/tallyra "$@"
