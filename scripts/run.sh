#!/usr/bin/env bash
# Installs what is missing, builds Tallyra and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DTALLYRA_WITH_BENCH=OFF
cmake --build build --target tallyra
exec ./build/app/tallyra "$@"
