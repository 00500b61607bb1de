#!/bin/sh
# The web build's end-to-end test: builds the page, serves it on loopback and plays it in
# headless Chromium (tests/web/web_test.js). Exits 77 (CTest's "skipped") with a reason
# when emscripten, Chromium or node is not on the machine.
#   tests/web/run_web_test.sh [build folder]     (default build-web)
set -u
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
export GF_WEB_BUILD=${1:-${GF_WEB_BUILD:-$ROOT/build-web}}
CHROMIUM=${GF_CHROMIUM:-$(command -v chromium || command -v chromium-browser || true)}

skip() { echo "web test skipped: $*"; exit 77; }
command -v emcc >/dev/null 2>&1 || skip "emscripten is not installed (apt-get install emscripten)"
command -v node >/dev/null 2>&1 || skip "node is not installed (apt-get install nodejs)"
[ -n "$CHROMIUM" ] && [ -x "$CHROMIUM" ] || skip "Chromium is not installed (apt-get install chromium)"
export GF_CHROMIUM="$CHROMIUM"

if [ ! -d "$ROOT/tools/web/node_modules/playwright-core" ]; then
    command -v npm >/dev/null 2>&1 || skip "npm is not installed, so the browser driver cannot be set up (apt-get install npm)"
    (cd "$ROOT/tools/web" && npm ci --no-audit --no-fund --silent) || skip "the browser driver (tools/web, npm ci) could not be installed"
fi

"$ROOT/tools/web_build.sh" || { echo "web test: the web build failed"; exit 1; }

export GF_WEB_ARTIFACTS="$GF_WEB_BUILD/web-test"
mkdir -p "$GF_WEB_ARTIFACTS"
LOG="$GF_WEB_ARTIFACTS/server.log"
node "$ROOT/tools/web/serve.js" --root "$GF_WEB_BUILD/web" --host 127.0.0.1 --port 0 >"$LOG" 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null' EXIT INT TERM
URL=""
i=0
while [ $i -lt 100 ]; do
    URL=$(sed -n 's/^serving .* at \(http:[^ ]*\)$/\1/p' "$LOG")
    [ -n "$URL" ] && break
    kill -0 $SERVER 2>/dev/null || break
    sleep 0.1
    i=$((i + 1))
done
[ -n "$URL" ] || { echo "web test: the server did not start"; cat "$LOG"; exit 1; }
echo "web test: $URL"
GF_WEB_URL="$URL" node "$ROOT/tests/web/web_test.js"
