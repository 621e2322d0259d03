#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client.
# Without a server address among them (-admin or -database), a throwaway MariaDB
# server with the client's schemas and a throwaway RabbitMQ node (on the AMQP port
# 5672 when it is free) are started, then a local stand-in of the family's admin
# server (RPC on 12100, REST on 12104) that points the client at both; the client
# signs in to it with settings of its own for this run. The stand-in prints the demo
# user's name and password. Everything is stopped and removed when the client ends.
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
fixtures="$root/tests/support"
cleanup() {
  if [ -n "$standin_pid" ]; then kill "$standin_pid" 2>/dev/null || true; wait "$standin_pid" 2>/dev/null || true; fi
  "$fixtures/rabbitmq-fixture.sh" stop "$state/amqp" >/dev/null 2>&1 || true
  "$fixtures/mariadb-fixture.sh" stop "$state/db" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
secret() { /usr/bin/python3 -c 'import secrets; print(secrets.token_urlsafe(18))'; }

# The databases: a new server with empty schemas, its password made for this run.
echo "run.sh: starting a throwaway MariaDB server..."
KELM_DB_FIXTURE_PASSWORD=$(secret) "$fixtures/mariadb-fixture.sh" start "$state/db" "$root/tests/database/schema"
# shellcheck disable=SC1091
. "$state/db/env"
standin_args=(--db-host "$KELM_DB_HOST" --db-port "$KELM_DB_PORT" --db-user "$KELM_DB_USER"
              --db-password-env KELM_STANDIN_DB_PASSWORD)
export KELM_STANDIN_DB_PASSWORD="$KELM_DB_PASSWORD"

# The system messages: the client dials the broker on the AMQP port 5672, so a node
# of our own is started only when that port is free (else the broker there is used).
if /usr/bin/python3 -c 'import socket,sys; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); sys.exit(0 if s.connect_ex(("127.0.0.1",5672)) else 1)'; then
  echo "run.sh: starting a throwaway RabbitMQ node on 127.0.0.1:5672..."
  if KELM_AMQP_FIXTURE_PORT=5672 KELM_AMQP_FIXTURE_PASSWORD=$(secret) \
       "$fixtures/rabbitmq-fixture.sh" start "$state/amqp"; then
    # shellcheck disable=SC1091
    . "$state/amqp/env"
    standin_args+=(--amqp-host "$KELM_AMQP_HOST" --amqp-port "$KELM_AMQP_PORT" --amqp-user "$KELM_AMQP_USER"
                   --amqp-password-env KELM_STANDIN_AMQP_PASSWORD)
    export KELM_STANDIN_AMQP_PASSWORD="$KELM_AMQP_PASSWORD"
  else
    echo "run.sh: the RabbitMQ node did not start; the client runs without system messages" >&2
  fi
else
  echo "run.sh: a broker already listens on 127.0.0.1:5672; the client sends its system messages there"
fi

mkdir -p "$state/config/Quillmere"
"$build/tools/standin/kelm-standin" --port "$port" --client-config "$state/config/Quillmere/Logger.conf" \
  "${standin_args[@]}" >"$state/standin.out" 2>&1 &
standin_pid=$!
# The passwords stay with the stand-in, not in the client's environment.
unset KELM_STANDIN_DB_PASSWORD KELM_STANDIN_AMQP_PASSWORD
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
