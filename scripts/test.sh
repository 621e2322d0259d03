#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, then builds the fuzz
# targets with clang and runs each one (scripts/fuzz.sh). KELM_DEBUG_INFO
# (-g1, -g0) trims the debug information of the build, as CI does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELM_BUILD_DIR:-$root/build}
jobs=${KELM_JOBS:-$(nproc)}
"$root/scripts/install-deps.sh"
options=(-DKELM_BUILD_TESTS=ON -DKELM_BUILD_BENCH=ON)
[ -z "${KELM_DEBUG_INFO:-}" ] || options+=("-DKELM_DEBUG_INFO=$KELM_DEBUG_INFO")
"$root/scripts/build.sh" "${options[@]}"
status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
if [ "${KELM_SKIP_FUZZ:-0}" != 1 ]; then
  "$root/scripts/fuzz.sh" || status=1
fi
exit $status
