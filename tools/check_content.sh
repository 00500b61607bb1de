#!/bin/sh
# Runs every content generator (tools/gen_*.cpp) into a copy of content/ and fails when what
# they write differs from the checked-in files: a generator was changed and its output not
# written again.
#   sh tools/check_content.sh BUILD_DIR
set -eu
build=${1:?usage: check_content.sh BUILD_DIR}
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp -R "$src/content" "$tmp/content"
# gen_models first: the others read its humanoid rig from the folder they write into.
gens="gen_models $(cd "$src/tools" && ls gen_*.cpp | sed 's/\.cpp$//' | grep -v '^gen_models$')"
for g in $gens; do
    if [ ! -x "$build/tools/$g" ]; then
        echo "check_content: $build/tools/$g is not built"
        exit 1
    fi
    if ! "$build/tools/$g" "$tmp/content" >"$tmp/$g.log" 2>&1; then
        echo "check_content: $g failed:"
        cat "$tmp/$g.log"
        exit 1
    fi
done
if ! diff -r "$src/content" "$tmp/content" >"$tmp/diff.txt"; then
    echo "check_content: the generators write content that differs from the checked-in files:"
    grep -E '^(diff|Only in|Binary)' "$tmp/diff.txt" | sed "s|$tmp/content|(generated)|g" | head -40
    echo "run the generators (each writes into content/ by default) and commit the result"
    exit 1
fi
echo "check_content: $(echo $gens | wc -w) generators, content/ is up to date"
