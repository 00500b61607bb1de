#!/usr/bin/env bash
# Builds everything and runs the whole test suite (what CI runs).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --test --web
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
# No display and no sound card on CI machines: offscreen video, silent audio.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGF_WERROR=$werror >/dev/null
cmake --build build-test
cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 900
