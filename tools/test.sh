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
(cd build-test && ctest --output-on-failure -j "$(nproc)" --timeout 900)
# The store, core and console tests again under AddressSanitizer and UndefinedBehaviorSanitizer:
# about 2,400 CPU-seconds to build (20 minutes on two cores) and under a minute to run. The
# whole suite under them, `ctest -L sanitize`, adds some 900 CPU-seconds to build and runs
# about four minutes on eight busy cores: too much for CI's 90 minutes beside the web test.
bash tools/sanitize_suite.sh --programs "test_engine_prefs test_engine_core test_scenarios=Console.*:SavedProgressRun.*"
