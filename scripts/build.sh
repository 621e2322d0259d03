#!/usr/bin/env bash
# Configures and builds into build/ (or $KELM_BUILD_DIR). Extra arguments go to cmake.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELM_BUILD_DIR:-$root/build}
jobs=${KELM_JOBS:-$(nproc)}
. "$root/scripts/ccache-env.sh"
cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build" -j "$jobs"
