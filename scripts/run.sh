#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client,
# except --fresh-site (run.sh's own, see below).
#
# Without a server address among them (-admin or -database), a local site is started
# and the client signs in to it with settings of its own for this run:
#   - a MariaDB server with the client's schemas over the site's data folder,
#   - a RabbitMQ node for the system messages (on the AMQP port 5672 when it is free),
#   - kelm-standin: the admin server (RPC on 12100, REST on 12104), the metadata
#     service (12154), the search service (12304) and the files server with the
#     proxies and thumbnails (12010), seeded with a demo project on first start.
# The stand-in prints the two demo users' names and passwords, made anew for each run.
#
# The site's data (database files, media) stays in a per-user folder, so what was
# logged is there at the next run: $KELM_SITE_DIR, else $XDG_DATA_HOME/kelm-site,
# else ~/.local/share/kelm-site. --fresh-site removes it first. Everything else
# (passwords, sockets, TLS keys, the broker, the client's settings for the run) lives
# in a private folder of this run that is removed on every way out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): the client answers -v and -help," \
       "but a run needs a desktop session, or QT_QPA_PLATFORM=offscreen to run without a window." >&2
fi

fresh=no
given=no
client_args=()
for argument in "$@"; do
  case "$argument" in
    --fresh-site) fresh=yes; continue ;;
    -admin|--admin|-database|--database) given=yes ;;
  esac
  client_args+=("$argument")
done

if [ "${KELM_RUN_SKIP_BUILD:-}" != yes ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF
fi
build=${KELM_BUILD_DIR:-$root/build}

if [ "$given" = yes ]; then
  exec "$build/src/logger/kelm-logger" "${client_args[@]}"
fi

site=${KELM_SITE_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kelm-site}
if [ "$fresh" = yes ] && [ -d "$site" ]; then
  echo "run.sh: --fresh-site: removing the site's data in $site"
  rm -rf "$site"
fi
mkdir -p "$site"
chmod 700 "$site"

port=${KELM_STANDIN_PORT:-12100}
# The run's own folder, private to the user (mktemp makes it 0700): passwords,
# sockets and temporary keys never land in a shared folder.
umask 077
state=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/kelm-run.XXXXXX")
mkdir -p "$state/tmp"
standin_pid=""
fixtures="$root/tests/support"

# Stops a process by its id: a polite signal, a bounded wait, then SIGKILL.
stop_process() {
  local pid=$1 i
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

cleaned=no
cleanup() {
  [ "$cleaned" = yes ] && return 0
  cleaned=yes
  trap '' INT TERM HUP
  if [ -n "$standin_pid" ]; then stop_process "$standin_pid"; fi
  timeout 60 "$fixtures/rabbitmq-fixture.sh" stop "$state/amqp" >/dev/null 2>&1 || true
  timeout 60 "$fixtures/mariadb-fixture.sh" close "$state/db" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
secret() { /usr/bin/python3 -c 'import secrets; print(secrets.token_urlsafe(18))'; }

# The temporary files of the helpers (sockets, the node's data, the TLS keys of
# the stand-in) go into the run's folder.
export TMPDIR="$state/tmp"

# The database: the site's server over its data folder, its password made for this run.
echo "run.sh: starting the site's MariaDB server (data in $site/db)..."
KELM_DB_FIXTURE_PASSWORD=$(secret) "$fixtures/mariadb-fixture.sh" open "$state/db" "$root/tests/database/schema" \
  "$site/db"
# shellcheck disable=SC1091
. "$state/db/env"
standin_args=(--db-host "$KELM_DB_HOST" --db-port "$KELM_DB_PORT" --db-user "$KELM_DB_USER"
              --db-password-env KELM_STANDIN_DB_PASSWORD --data "$site")
export KELM_STANDIN_DB_PASSWORD="$KELM_DB_PASSWORD"

# The system messages: the client dials the broker on the AMQP port 5672, so a node
# of our own is started only when that port is free (else the broker there is used).
if /usr/bin/python3 -c 'import socket,sys; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); sys.exit(0 if s.connect_ex(("127.0.0.1",5672)) else 1)'; then
  echo "run.sh: starting a RabbitMQ node for this run on 127.0.0.1:5672..."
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

# Further options of the stand-in (other ports, say), split at blanks.
read -r -a extra_args <<<"${KELM_STANDIN_EXTRA_ARGS:-}"
standin_args+=("${extra_args[@]}")

mkdir -p "$state/config/Quillmere"
"$build/tools/standin/kelm-standin" --port "$port" --client-config "$state/config/Quillmere/Logger.conf" \
  "${standin_args[@]}" >"$state/standin.out" 2>"$state/standin.err" &
standin_pid=$!
# The passwords stay with the stand-in, not in the client's environment.
unset KELM_STANDIN_DB_PASSWORD KELM_STANDIN_AMQP_PASSWORD KELM_DB_PASSWORD KELM_AMQP_PASSWORD
# The first start makes the demo clips with ffmpeg: allow it a few minutes.
shown=0
for _ in $(seq 1 3000); do
  grep -q "sign in as" "$state/standin.out" 2>/dev/null && break
  kill -0 "$standin_pid" 2>/dev/null || break
  lines=$(wc -l <"$state/standin.out")
  if [ "$lines" -gt "$shown" ]; then tail -n +"$((shown + 1))" "$state/standin.out"; shown=$lines; fi
  sleep 0.1
done
tail -n +"$((shown + 1))" "$state/standin.out"
if ! grep -q "sign in as" "$state/standin.out"; then
  tail -n 20 "$state/standin.err" >&2 || true
  echo "run.sh: the local site did not start (is port $port taken? set KELM_STANDIN_PORT)" >&2
  exit 1
fi
if [ "${KELM_RUN_SITE_ONLY:-}" = yes ]; then
  # The site alone, for a client started elsewhere: until interrupted.
  echo "run.sh: the site runs until Ctrl+C"
  wait "$standin_pid" || true
  exit 0
fi
status=0
TMPDIR="$state/tmp" XDG_CONFIG_HOME="$state/config" "$build/src/logger/kelm-logger" -admin 127.0.0.1 \
  "${client_args[@]}" || status=$?
exit "$status"
