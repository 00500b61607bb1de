#!/usr/bin/env bash
# Checks that every C++ file of the tree is formatted as .clang-format says, with the
# clang-format that Debian ships. `--fix` rewrites the files that differ instead.
# JavaScript inside EM_JS / EM_ASM is not C++: keep it between `// clang-format off` and
# `// clang-format on` (clang-format would turn `!==` into `! ==`).
# Exit status: 0 all formatted, 1 some file differs (each is named); no clang-format:
# 2 on CI, else 77 (skipped).
set -euo pipefail
cd "$(dirname "$0")/.."
fmt="${CLANG_FORMAT:-clang-format}"
if ! command -v "$fmt" >/dev/null 2>&1; then
  echo "check_format: $fmt not found (apt-get install clang-format)" >&2
  # CI installs it (tools/deps.sh --test), so there a missing one is a failure; elsewhere
  # the check is skipped.
  [ "${CI:-}" = "true" ] && exit 2
  exit 77
fi
# The tracked files when this is a git checkout, else every C++ file under the source folders.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
else
  mapfile -t files < <(find app bench engine game tests tools web -type f \
      \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) 2>/dev/null | sort)
fi
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 "$fmt" -i --style=file
  exit 0
fi
# Each file is checked on its own (in parallel), so the report names every file that differs.
mapfile -t bad < <(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 sh -c '
  for f; do "$0" --dry-run --Werror --style=file "$f" >/dev/null 2>&1 || echo "$f"; done' "$fmt" | sort)
if [ ${#bad[@]} -gt 0 ]; then
  printf 'check_format: %s is not formatted\n' "${bad[@]}" >&2
  echo "check_format: ${#bad[@]} of ${#files[@]} files differ; bash tools/check_format.sh --fix rewrites them" >&2
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
