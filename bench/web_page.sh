#!/bin/sh
# The web page's figures beside a trivial WebGL2 page in the same run: the page's size gzipped
# (what tools/web_build.sh reports) and the time to its first frame on loopback in headless
# Chromium (bench/web/first_frame.js). Needs what the page's test needs (emscripten, node,
# Chromium, tools/web's browser driver).
#   bench/web_page.sh [rounds]      (GF_WEB_BUILD: the web build folder, default build-web)
# GF_WEB_BEFORE=DIR: another build folder (say main's, built with GF_WEB_BUILD=DIR
# tools/web_build.sh in a checkout of it) measured in the same rounds, its size printed too.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export GF_WEB_BUILD=${GF_WEB_BUILD:-$ROOT/build-web}
"$ROOT/tools/web_build.sh" | grep gzipped
BEFORE=${GF_WEB_BEFORE:-}
if [ -n "$BEFORE" ]; then
    page=0
    for f in index.html giantfall.js giantfall.wasm giantfall.data manifest.webmanifest sw.js; do
        [ -f "$BEFORE/web/$f" ] && page=$((page + $(gzip -9c "$BEFORE/web/$f" | wc -c)))
    done
    echo "before: page gzipped $((page / 1024)) KiB ($BEFORE)"
fi

LOG=$(mktemp)
node "$ROOT/tools/web/serve.js" --root "$GF_WEB_BUILD/web" --port 0 >"$LOG.game" 2>&1 &
GAME=$!
node "$ROOT/tools/web/serve.js" --root "$ROOT/bench/web" --port 0 >"$LOG.trivial" 2>&1 &
TRIVIAL=$!
OTHER=
[ -n "$BEFORE" ] && { node "$ROOT/tools/web/serve.js" --root "$BEFORE/web" --port 0 >"$LOG.before" 2>&1 & OTHER=$!; }
trap 'kill $GAME $TRIVIAL $OTHER 2>/dev/null; rm -f "$LOG" "$LOG.game" "$LOG.trivial" "$LOG.before"' EXIT INT TERM
url() { sed -n 's/^serving .* at \(http:[^ ]*\)$/\1/p' "$1" 2>/dev/null; }
i=0
while [ $i -lt 100 ] && { [ -z "$(url "$LOG.game")" ] || [ -z "$(url "$LOG.trivial")" ] || { [ -n "$BEFORE" ] && [ -z "$(url "$LOG.before")" ]; }; }; do
    sleep 0.1
    i=$((i + 1))
done
node "$ROOT/bench/web/first_frame.js" "$(url "$LOG.game")" "$(url "$LOG.trivial")trivial.html" "${1:-5}" ${BEFORE:+"$(url "$LOG.before")"}
