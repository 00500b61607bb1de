#!/usr/bin/env bash
# Runs the README's commands as they are written there, so none can go stale: every fenced
# block that opens with ```sh ci. Lines ending in a backslash continue the command.
#
#   tools/readme_commands.sh --build DIR   CI: run them in a scratch folder where ./build is
#                                          DIR and docs/ is thrown away (the pictures are
#                                          taken but not kept)
#   tools/readme_commands.sh --update      run them in the checkout with ./build: takes the
#                                          README's pictures again into docs/
#
# A command fails the run when it exits non-zero or a --screenshot it names is not written.
# Runs offscreen with silent audio, so it needs no display and no sound card.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="" update=0
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build="$(cd "$2" && pwd)"; shift 2 ;;
    --update) update=1; shift ;;
    *) echo "usage: $0 --build DIR | --update" >&2; exit 2 ;;
    esac
done
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

mapfile -t commands < <(awk '
    /^```sh ci[ \t]*$/ { inside = 1; cmd = ""; next }
    inside && /^```/   { inside = 0; next }
    inside {
        line = $0
        if (line ~ /\\[ \t]*$/) { sub(/\\[ \t]*$/, "", line); cmd = cmd line " "; next }
        print cmd line; cmd = ""
    }' "$src/README.md")
if [ ${#commands[@]} -eq 0 ]; then
    echo "readme: no \`\`\`sh ci blocks in README.md" >&2
    exit 1
fi

if [ "$update" = 1 ]; then
    work="$src"
    [ -x "$work/build/giantfall" ] || { echo "readme: build the game first (bash tools/play.sh --help)" >&2; exit 1; }
else
    [ -n "$build" ] || { echo "usage: $0 --build DIR | --update" >&2; exit 2; }
    work="$(mktemp -d)"
    trap 'rm -rf "$work"' EXIT
    ln -s "$build" "$work/build"
    for d in content tools; do ln -s "$src/$d" "$work/$d"; done
    mkdir -p "$work/docs"
    # Commands as written may use the player's default save folder or mktemp: keep both in
    # the scratch folder.
    mkdir -p "$work/tmp"
    export XDG_DATA_HOME="$work/data" TMPDIR="$work/tmp"
fi

failed=0
for cmd in "${commands[@]}"; do
    shots=$(grep -o -- '--screenshot [^ ]*' <<<"$cmd" | cut -d' ' -f2 || true)
    for s in $shots; do rm -f "$work/$s"; done
    echo "readme\$ $cmd"
    for s in $shots; do mkdir -p "$(dirname "$work/$s")"; done
    rc=0
    (cd "$work" && timeout 300 bash -o pipefail -c "$cmd" >"$work/.out" 2>"$work/.err") || rc=$?
    if [ "$rc" != 0 ]; then
        echo "readme: FAILED (status $rc): $cmd" >&2
        sed 's/^/    /' "$work/.err" >&2
        failed=1
        continue
    fi
    sed -n '1,5s/^/    /p' "$work/.out"
    for s in $shots; do
        [ -s "$work/$s" ] || { echo "readme: $cmd did not write $s" >&2; failed=1; }
    done
done
rm -f "$work/.out" "$work/.err"
exit $failed
