#!/usr/bin/env bash
# The test suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build of its
# own. Every report, the game's programs started by the tests included, is written to a
# log folder; the run fails when any test fails or any report was written. Leaks inside
# the GL driver are suppressed (tools/sanitize/lsan.supp), nothing else.
#
#   tools/sanitize_suite.sh [--build DIR] [--tests REGEX] [--programs "P[=FILTER] ..."] [-j N]
#
# --tests picks ctest's tests by name (-R). --programs builds only the game and the named
# test programs and runs each of them directly, with a gtest filter when one is given
# (test_scenarios=Console.*). Without either, everything is built and run. `ctest -L
# sanitize` in a normal build runs this script; a plain `ctest` skips it (it takes long).
set -euo pipefail
set -f  # test filters hold * and must not match files
src=$(cd "$(dirname "$0")/.." && pwd)
build=${GF_SANITIZE_BUILD:-$src/build-sanitize}
tests=${GF_SANITIZE_TESTS:-}
programs=${GF_SANITIZE_PROGRAMS:-}
jobs=${GF_SANITIZE_JOBS:-$(nproc)}
under_ctest=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build=$2; shift 2 ;;
    --tests) tests=$2; shift 2 ;;
    --programs) programs=$2; shift 2 ;;
    -j) jobs=$2; shift 2 ;;
    --from-ctest) under_ctest=1; shift ;;
    *) echo "usage: $0 [--build DIR] [--tests REGEX] [--programs \"P[=FILTER] ...\"] [-j N]" >&2; exit 2 ;;
  esac
done

# Started by ctest: run only when ctest was asked for this label (-L / --label-regex).
if [ "$under_ctest" = 1 ] && [ "${GF_SANITIZE:-}" != 1 ]; then
  asked=0
  if [ -r "/proc/$PPID/cmdline" ]; then
    mapfile -d '' argv < "/proc/$PPID/cmdline" || true
    for ((i = 0; i < ${#argv[@]}; i++)); do
      re=
      case "${argv[$i]}" in
        -L | --label-regex) re=${argv[$((i + 1))]:-} ;;
        -L*) re=${argv[$i]#-L} ;;
        --label-regex=*) re=${argv[$i]#--label-regex=} ;;
      esac
      if [ -n "$re" ] && [[ sanitize =~ $re ]]; then asked=1; fi
    done
  fi
  if [ "$asked" = 0 ]; then
    echo "skipped: the sanitizer build runs with ctest -L sanitize (or GF_SANITIZE=1)"
    exit 77
  fi
fi

logs=$build/sanitize-logs
mkdir -p "$build"
rm -rf "$logs"
mkdir -p "$logs"
export ASAN_OPTIONS="detect_leaks=1:log_path=$logs/asan:strict_string_checks=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$src/tools/sanitize/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

start=$(date +%s)
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGF_SANITIZE=ON -DGF_BUILD_BENCH=OFF >/dev/null
if [ -n "$programs" ]; then
  targets=giantfall
  for p in $programs; do targets="$targets ${p%%=*}"; done
  # shellcheck disable=SC2086
  cmake --build "$build" -j "$jobs" --target $targets
else
  cmake --build "$build" -j "$jobs"
fi
built=$(date +%s)

rc=0
if [ -n "$programs" ]; then
  for p in $programs; do
    prog=${p%%=*} filter='*'
    [ "$p" != "$prog" ] && filter=${p#*=}
    echo "== $prog --gtest_filter=$filter"
    (cd "$src" && "$build/tests/$prog" --gtest_filter="$filter" --gtest_brief=1) || rc=1
  done
else
  args=(--output-on-failure -j "$jobs" --timeout 3600 -E '^web_page$')
  [ -n "$tests" ] && args+=(-R "$tests")
  (cd "$build" && ctest "${args[@]}") || rc=$?
fi
done_at=$(date +%s)

reports=$(find "$logs" -type f | sort)
if [ -n "$reports" ]; then
  echo "sanitizer reports:"
  for f in $reports; do
    echo "== $f"
    head -c 20000 "$f"
  done
  rc=1
fi
echo "sanitize: build $((built - start)) s, tests $((done_at - built)) s, $(echo -n "$reports" | grep -c . || true) report files"
exit $rc
