#!/bin/sh
# Builds the game as a web page with Debian's emscripten: build-web/web/ then holds
# index.html, giantfall.{js,wasm,data}, the manifest, icons and the offline cache.
#   tools/web_build.sh              release build
#   GF_WEB_BUILD=DIR tools/...      another build folder
#   GF_WEB_BUILD_TYPE=Debug ...     another build type
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${GF_WEB_BUILD:-$ROOT/build-web}
TYPE=${GF_WEB_BUILD_TYPE:-Release}

command -v emcmake >/dev/null 2>&1 || { echo "web_build: emscripten is not installed (apt-get install emscripten)" >&2; exit 1; }
# emscripten's JavaScript optimiser needs Debian's node modules for optimised links.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

"$ROOT/tools/web_deps.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
    mkdir -p "$BUILD"
    emcmake cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE="$TYPE" \
        -DGF_BUILD_TESTS=OFF -DGF_BUILD_BENCH=OFF >"$BUILD/configure.log" 2>&1 ||
        { cat "$BUILD/configure.log" >&2; echo "web_build: configure failed" >&2; exit 1; }
fi
ninja -C "$BUILD" giantfall

OUT="$BUILD/web"
wasm=$(wc -c <"$OUT/giantfall.wasm")
page=0
for f in index.html giantfall.js giantfall.wasm giantfall.data manifest.webmanifest sw.js; do
    [ -f "$OUT/$f" ] && page=$((page + $(gzip -9c "$OUT/$f" | wc -c)))
done
echo "web_build: $OUT"
echo "web_build: giantfall.wasm $((wasm / 1024)) KiB; page (html, js, wasm, content, manifest, worker) gzipped $((page / 1024)) KiB"
