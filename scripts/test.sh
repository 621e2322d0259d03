#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then builds the fuzz
# targets with clang and runs each one (scripts/fuzz.sh) on the fixed inputs CI
# runs: its seed corpus, then KELM_FUZZ_RUNS (4000) inputs from the fixed seed 1,
# so that a run passes or fails as CI's does. Exploring for new findings, for a
# time and from a random seed, is scripts/fuzz.sh's own. KELM_DEBUG_INFO
# (-g1, -g0) trims the debug information of the build, and KELM_OPTIMIZE (-O1)
# its optimisation, as CI does. Last, clang's front end checks that the units
# the fuzz build did not compile compile with clang too (scripts/clang-check.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELM_BUILD_DIR:-$root/build}
jobs=${KELM_JOBS:-$(nproc)}
"$root/scripts/install-deps.sh"
# Benchmarks are run by hand, not by the tests: building them here would cost
# CI about 300 s of processor time.
options=(-DKELM_BUILD_TESTS=ON -DKELM_BUILD_BENCH=OFF)
[ -z "${KELM_DEBUG_INFO:-}" ] || options+=("-DKELM_DEBUG_INFO=$KELM_DEBUG_INFO")
[ -z "${KELM_OPTIMIZE:-}" ] || options+=("-DKELM_OPTIMIZE=$KELM_OPTIMIZE")
"$root/scripts/build.sh" "${options[@]}"
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
# A failed test's own lines are lost among its pass lines and traces in a long
# log: they are said again at the very end, after the fuzz targets.
failures=""
if [ "$status" != 0 ] && [ -f "$build/Testing/Temporary/LastTest.log" ]; then
  failures=$(grep -aE -A3 '^(FAIL!|QFATAL|Received signal|Totals:.* [1-9][0-9]* failed)' \
    "$build/Testing/Temporary/LastTest.log" | grep -avE '^(QDEBUG|QINFO)' | head -n 60 || true)
fi
covered=""
if [ "${KELM_SKIP_FUZZ:-0}" != 1 ]; then
  KELM_FUZZ_RUNS=${KELM_FUZZ_RUNS:-4000} "$root/scripts/fuzz.sh" || status=1
  covered=${KELM_FUZZ_BUILD_DIR:-$root/build-fuzz}
fi
# The tree compiles with clang too: the fuzz build compiled its libraries with
# it; clang's front end checks every other unit of the build.
/usr/bin/python3 "$root/scripts/clang-check.py" "$build" $covered || status=1
if [ -n "$failures" ]; then
  echo "The tests' failures, again:"
  printf '%s\n' "$failures"
fi
exit $status
