#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): the client answers -v and -help," \
       "but a run needs a desktop session, or QT_QPA_PLATFORM=offscreen to run without a window." >&2
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF
exec "${KELM_BUILD_DIR:-$root/build}/src/logger/kelm-logger" "$@"
