#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF
exec "${KELM_BUILD_DIR:-$root/build}/src/logger/kelm-logger" "$@"
