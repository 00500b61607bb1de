#!/bin/sh
# Builds the web page and serves it on this machine only: open the address it prints.
#   tools/web_serve.sh [--no-build] [--port N]     (default port 8080; 0 picks a free one)
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${GF_WEB_BUILD:-$ROOT/build-web}
PORT=8080
BUILD_FIRST=1
while [ $# -gt 0 ]; do
    case "$1" in
        --no-build) BUILD_FIRST=0 ;;
        --port) PORT=$2; shift ;;
        *) echo "usage: tools/web_serve.sh [--no-build] [--port N]" >&2; exit 2 ;;
    esac
    shift
done
[ "$BUILD_FIRST" = 1 ] && "$ROOT/tools/web_build.sh"
[ -f "$BUILD/web/index.html" ] || { echo "web_serve: no build in $BUILD/web (run tools/web_build.sh)" >&2; exit 1; }
exec node "$ROOT/tools/web/serve.js" --root "$BUILD/web" --host 127.0.0.1 --port "$PORT"
