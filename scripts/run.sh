#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client.
# Without a server address among them (-admin or -database), a local stand-in of the
# family's admin server (RPC on 12100, REST on 12104) is started on 127.0.0.1 first
# and the client signs in to it with settings of its own for this run; the stand-in
# prints the demo user's name and password.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): the client answers -v and -help," \
       "but a run needs a desktop session, or QT_QPA_PLATFORM=offscreen to run without a window." >&2
fi
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF
build=${KELM_BUILD_DIR:-$root/build}

given=no
for argument in "$@"; do
  case "$argument" in
    -admin|--admin|-database|--database) given=yes ;;
  esac
done
if [ "$given" = yes ]; then
  exec "$build/src/logger/kelm-logger" "$@"
fi

port=${KELM_STANDIN_PORT:-12100}
state=$(mktemp -d)
standin_pid=""
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  rm -rf "$state"
}
trap cleanup EXIT
mkdir -p "$state/config/Quillmere"
"$build/tools/standin/kelm-standin" --port "$port" --client-config "$state/config/Quillmere/Logger.conf" \
  >"$state/standin.out" 2>&1 &
standin_pid=$!
for _ in $(seq 1 300); do
  grep -q "sign in as" "$state/standin.out" 2>/dev/null && break
  kill -0 "$standin_pid" 2>/dev/null || break
  sleep 0.1
done
cat "$state/standin.out"
if ! grep -q "sign in as" "$state/standin.out"; then
  echo "run.sh: the stand-in of the admin server did not start (is port $port taken? set KELM_STANDIN_PORT)" >&2
  exit 1
fi
XDG_CONFIG_HOME="$state/config" "$build/src/logger/kelm-logger" -admin 127.0.0.1 "$@"
