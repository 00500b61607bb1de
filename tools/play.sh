#!/usr/bin/env bash
# Builds the game and starts it in a window. Extra arguments go to the game
# (for example --headless, --size 540x960, --save-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGF_BUILD_TESTS=OFF -DGF_BUILD_BENCH=OFF >/dev/null
cmake --build build --target giantfall
exec ./build/giantfall "$@"
