#!/usr/bin/env bash
# Installs what is missing, builds and starts the client. Arguments go to the client,
# except --fresh-site and --join (run.sh's own, see below).
#
# Without a server address among them (-admin or -database), a local site is started
# and the client signs in to it with settings of its own for this run:
#   - a MariaDB server with the client's schemas over the site's data folder,
#   - a RabbitMQ node for the system messages (on the AMQP port 5672 when it is free,
#     or on KELM_RUN_BROKER_PORT; a broker already there is used through its account
#     "guest", the one a broker allows on the machine itself: KELM_RUN_BROKER_USER and
#     KELM_RUN_BROKER_PASSWORD name another),
#   - kelm-standin: the admin server (RPC on 12100, REST on 12104), the metadata
#     service (12154), the search service (12304), the files server with the
#     proxies and thumbnails (12010) and an ingest server (RPC on 12110, REST on
#     12114) with one running capture, seeded with a demo project on first start.
# The stand-in prints the two demo users' names and passwords, made anew for each run.
#
# The site's data (database files, media) stays in a per-user folder, so what was
# logged is there at the next run: $KELM_SITE_DIR, else $XDG_DATA_HOME/kelm-site,
# else ~/.local/share/kelm-site. --fresh-site removes it first. Everything else
# (passwords, sockets, TLS keys, the broker, the client's settings for the run) lives
# in a private folder of this run that is removed on every way out: the client's
# end, Ctrl+C, and a TERM or HUP to this script (a service manager, `timeout`, a
# logout), which end the client first.
#
# While the site runs, its folder holds join/: the settings a further client needs
# (ports, and the site's certificate authority that its HTTPS services are signed
# with). `scripts/run.sh --join` starts one more client against the running site
# with a copy of them; KELM_RUN_SITE_ONLY=yes starts the site without a client.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are not set): the client answers -v and -help," \
       "but a run needs a desktop session, or QT_QPA_PLATFORM=offscreen to run without a window." >&2
fi

fresh=no
given=no
join=no
client_args=()
for argument in "$@"; do
  case "$argument" in
    --fresh-site) fresh=yes; continue ;;
    --join) join=yes; continue ;;
    -admin|--admin|-database|--database) given=yes ;;
  esac
  client_args+=("$argument")
done

if [ "${KELM_RUN_SKIP_BUILD:-}" != yes ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF
fi
build=${KELM_BUILD_DIR:-$root/build}

if [ "$given" = yes ] && [ "$join" = no ]; then
  exec "$build/src/logger/kelm-logger" "${client_args[@]}"
fi

site=${KELM_SITE_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/kelm-site}
joining="$site/join"
joining_settings="$joining/Quillmere/Logger.conf"

# Whether something answers on the admin port that a running site wrote into the
# settings for joining clients.
site_answers() {
  local port
  port=$(sed -n 's/^admin-qrpc-port=\([0-9]\{1,5\}\)$/\1/p' "$joining_settings" 2>/dev/null | head -n 1)
  [ -n "$port" ] || return 1
  /usr/bin/python3 -c 'import socket,sys; s=socket.socket(); s.settimeout(2); sys.exit(s.connect_ex(("127.0.0.1",int(sys.argv[1]))))' "$port"
}

if [ "$join" = yes ]; then
  if [ "$given" = yes ] || [ "$fresh" = yes ]; then
    echo "run.sh: --join starts a client against the local site; it takes no server address and no --fresh-site" >&2
    exit 2
  fi
  if [ ! -f "$joining_settings" ] || ! site_answers; then
    echo "run.sh: --join: no local site runs over $site (start one with scripts/run.sh," \
         "or KELM_RUN_SITE_ONLY=yes scripts/run.sh)" >&2
    exit 1
  fi
fi
if [ "$join" = no ] && [ "$fresh" = yes ] && [ -d "$site" ]; then
  echo "run.sh: --fresh-site: removing the site's data in $site"
  rm -rf "$site"
fi
umask 077
# The run's own folder, private to the user (mktemp makes it 0700): passwords,
# sockets and temporary keys never land in a shared folder.
state=$(mktemp -d "${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/kelm-run.XXXXXX")
mkdir -p "$state/tmp"
standin_pid=""
client_pid=""
# The database's start while it runs beside the broker's.
database_start=""
fixtures="$root/tests/support"

# Whether the clock has reached $1 (microseconds since the epoch). The waits
# below are bounded by the clock, not by a count of naps: on a busy machine each
# nap (a process of its own) takes longer than it asks for.
past() {
  local now=${EPOCHREALTIME/[.,]/}
  [ "$now" -ge "$1" ]
}

# Stops a process of this shell by its id: a polite signal, a wait of at most
# $2 tenths of a second, then SIGKILL.
stop_process() {
  local pid=$1 tenths=${2:-50} end
  kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
  end=$((${EPOCHREALTIME/[.,]/} + tenths * 100000))
  while ! past "$end"; do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Ends a server that a fixture started (it is no child of this shell): its pid file
# names it; a polite signal, a wait of at most 3 s, then SIGKILL.
stop_by_pid_file() {
  local file=$1 pid end
  pid=$(cat "$file" 2>/dev/null || true)
  [[ "$pid" =~ ^[0-9]+$ ]] && [ "$pid" -gt 1 ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  end=$((${EPOCHREALTIME/[.,]/} + 3000000))
  while ! past "$end"; do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

# A value of an env file a fixture wrote; empty when the fixture wrote none (a
# broker of the machine was used, a server did not start): the clean-up goes on.
env_value() {
  [ -f "$1" ] || return 0
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# Everything ends within 30 s: the client (8 s), the stand-in (3 s), a database
# still starting (3 s), then the broker and the database side by side (9 s), and a
# server still there after that is killed (3 s each).
cleaned=no
cleanup() {
  [ "$cleaned" = yes ] && return 0
  cleaned=yes
  trap '' INT TERM HUP
  if [ -n "$client_pid" ]; then stop_process "$client_pid" 80; fi
  if [ -n "$standin_pid" ]; then stop_process "$standin_pid" 30; fi
  # A database still starting is ended before its server is stopped.
  if [ -n "$database_start" ]; then stop_process "$database_start" 30; fi
  if [ "$join" = no ]; then
    rm -rf "$joining"
    local stops=() pid broker_run database_run database_pid_file
    broker_run=$(env_value "$state/amqp/env" KELM_AMQP_RUN)
    database_run=$(env_value "$state/db/env" KELM_DB_RUN)
    database_pid_file=$(env_value "$state/db/env" KELM_DB_PIDFILE)
    if [ -n "$broker_run" ]; then
      timeout -k 1 8 "$fixtures/rabbitmq-fixture.sh" stop "$state/amqp" >/dev/null 2>&1 &
      stops+=($!)
    fi
    if [ -n "$database_run" ]; then
      timeout -k 1 8 "$fixtures/mariadb-fixture.sh" close "$state/db" >/dev/null 2>&1 &
      stops+=($!)
    fi
    for pid in "${stops[@]}"; do wait "$pid" 2>/dev/null || true; done
    if [ -n "$broker_run" ] && [ -d "$broker_run" ]; then
      stop_by_pid_file "$broker_run/node.pid"
      epmd -port "$(env_value "$state/amqp/env" KELM_AMQP_EPMD_PORT)" -kill >/dev/null 2>&1 || true
      rm -rf "$broker_run"
    fi
    if [ -n "$database_run" ] && [ -d "$database_run" ]; then
      stop_by_pid_file "$database_pid_file"
      rm -rf "$database_run"
    fi
  fi
  rm -rf "$state"
}
trap cleanup EXIT
# A signal ends the run, the client first: it runs in the background of this
# shell so that the signal is heard at once, not when the client has ended.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# Starts the client with the settings in $state/config and waits for its end.
run_client() {
  # The client keeps the terminal's input (a background command would get /dev/null).
  TMPDIR="$state/tmp" XDG_CONFIG_HOME="$state/config" "$build/src/logger/kelm-logger" -admin 127.0.0.1 \
    "${client_args[@]}" <&0 &
  client_pid=$!
  local status=0
  wait "$client_pid" || status=$?
  client_pid=""
  exit "$status"
}

if [ "$join" = yes ]; then
  mkdir -p "$state/config/Quillmere"
  cp "$joining_settings" "$state/config/Quillmere/Logger.conf"
  echo "run.sh: a further client of the local site over $site"
  run_client
fi

mkdir -p "$site"
chmod 700 "$site"
port=${KELM_STANDIN_PORT:-12100}

secret() { /usr/bin/python3 -c 'import secrets; print(secrets.token_urlsafe(18))'; }

# The temporary files of the helpers (sockets, the node's data, the TLS keys of
# the stand-in) go into the run's folder.
export TMPDIR="$state/tmp"

# Further options of the stand-in (other ports, say), split at blanks.
read -r -a extra_args <<<"${KELM_STANDIN_EXTRA_ARGS:-}"

# Says why the stand-in did not start, from its messages in $1: it names the port
# it could not listen on, and the option that moves it.
not_started() {
  local taken option how
  taken=$(sed -n 's/^kelm-standin: cannot listen on 127\.0\.0\.1:\([0-9]\{1,5\}\) (\(--[a-z-]*\)).*/\1 \2/p' \
            "$1" | head -n 1)
  if [ -n "$taken" ]; then
    option=${taken#* }
    if [ "$option" = --port ]; then how="set KELM_STANDIN_PORT"; else how="add \"$option <port>\" to KELM_STANDIN_EXTRA_ARGS"; fi
    echo "run.sh: the local site did not start: is port ${taken%% *} taken? ($how to use another)" >&2
  else
    echo "run.sh: the local site did not start (see its messages above)" >&2
  fi
}

# The site's ports are asked for before the database and the broker, which take a
# while to start: a port another program holds ends the run at once.
if ! "$build/tools/standin/kelm-standin" --check-ports --port "$port" --data "$site" "${extra_args[@]}" \
       >"$state/ports.out" 2>"$state/ports.err"; then
  cat "$state/ports.err" >&2
  not_started "$state/ports.err"
  exit 1
fi

# The system messages: the client dials the broker on the AMQP port (5672, or the
# port KELM_RUN_BROKER_PORT moves the site's broker to, which its clients are told),
# so a node of our own is started only when that port is free (else the broker there
# is used).
broker_port=${KELM_RUN_BROKER_PORT:-5672}
if ! [[ "$broker_port" =~ ^[0-9]{1,5}$ ]] || [ "$((10#$broker_port))" -lt 1 ] || [ "$((10#$broker_port))" -gt 65535 ]; then
  echo "run.sh: KELM_RUN_BROKER_PORT=$broker_port is no port (1 to 65535)" >&2
  exit 2
fi
broker_port=$((10#$broker_port))

# The database and the broker start side by side: each takes a while.
# The database: the site's server over its data folder, its password made for this run.
echo "run.sh: starting the site's MariaDB server (data in $site/db)..."
# Two users: the clients' one, given to every signed-in client, with rights on the
# client's schemas only, and the stand-in's own, which keeps the site's users and
# their rights (kelm_site) out of the clients' reach.
KELM_DB_FIXTURE_PASSWORD=$(secret) KELM_DB_FIXTURE_SITE_SCHEMAS=kelm_site KELM_DB_FIXTURE_SITE_PASSWORD=$(secret) \
  "$fixtures/mariadb-fixture.sh" open "$state/db" "$root/tests/database/schema" "$site/db" &
database_start=$!

broker_args=()
if /usr/bin/python3 -c 'import socket,sys; s=socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1); sys.exit(0 if s.connect_ex(("127.0.0.1",int(sys.argv[1]))) else 1)' "$broker_port"; then
  echo "run.sh: starting a RabbitMQ node for this run on 127.0.0.1:$broker_port..."
  # Two accounts: the services' one, with every right, which the site announces
  # its changes with, and the clients' one, handed to every signed-in client,
  # which may use only the system exchange and the queues the broker names, and
  # configure only those queues (the node declares the exchange at boot). A
  # client thus cannot announce what only the services announce, nor delete
  # the exchange every client listens on.
  if KELM_AMQP_FIXTURE_PORT=$broker_port KELM_AMQP_FIXTURE_PASSWORD=$(secret) \
       KELM_AMQP_FIXTURE_CLIENT_PASSWORD=$(secret) "$fixtures/rabbitmq-fixture.sh" start "$state/amqp"; then
    # shellcheck disable=SC1091
    . "$state/amqp/env"
    broker_args=(--amqp-host "$KELM_AMQP_HOST" --amqp-port "$KELM_AMQP_PORT" --amqp-user "$KELM_AMQP_CLIENT_USER"
                 --amqp-password-env KELM_STANDIN_AMQP_PASSWORD --amqp-service-user "$KELM_AMQP_USER"
                 --amqp-service-password-env KELM_STANDIN_AMQP_SERVICE_PASSWORD)
    export KELM_STANDIN_AMQP_PASSWORD="$KELM_AMQP_CLIENT_PASSWORD"
    export KELM_STANDIN_AMQP_SERVICE_PASSWORD="$KELM_AMQP_PASSWORD"
  else
    echo "run.sh: the RabbitMQ node did not start; the client runs without system messages" >&2
  fi
else
  # A broker of the machine (Debian's rabbitmq-server starts at boot): the site and
  # its clients use it through the account that such a broker allows from the
  # machine itself, unless another is named. Its node is not ours to stop, nor
  # are its accounts ours to make: the site's services and its clients share the
  # one account, so a client can announce what only the services should.
  broker_user=${KELM_RUN_BROKER_USER:-guest}
  echo "run.sh: a broker already listens on 127.0.0.1:$broker_port; the site and its clients send their" \
       "system messages there as \"$broker_user\" (KELM_RUN_BROKER_USER and KELM_RUN_BROKER_PASSWORD name another account," \
       "KELM_RUN_BROKER_PORT another port for a node of this run)"
  echo "run.sh: warning: on that broker the site's services and its clients share \"$broker_user\": a client can" \
       "announce what only the services should (a free KELM_RUN_BROKER_PORT starts a node of this run with an account" \
       "for each)" >&2
  broker_args=(--amqp-host 127.0.0.1 --amqp-port "$broker_port" --amqp-user "$broker_user"
               --amqp-password-env KELM_STANDIN_AMQP_PASSWORD)
  export KELM_STANDIN_AMQP_PASSWORD="${KELM_RUN_BROKER_PASSWORD:-guest}"
fi

database_status=0
wait "$database_start" || database_status=$?
database_start=""
if [ "$database_status" -ne 0 ]; then
  echo "run.sh: the site's MariaDB server did not start (see its messages above)" >&2
  exit 1
fi
# shellcheck disable=SC1091
. "$state/db/env"
standin_args=(--db-host "$KELM_DB_HOST" --db-port "$KELM_DB_PORT" --db-user "$KELM_DB_USER"
              --db-password-env KELM_STANDIN_DB_PASSWORD --site-db-user "$KELM_DB_SITE_USER"
              --site-db-password-env KELM_STANDIN_SITE_DB_PASSWORD --data "$site"
              "${broker_args[@]}" "${extra_args[@]}")
export KELM_STANDIN_DB_PASSWORD="$KELM_DB_PASSWORD" KELM_STANDIN_SITE_DB_PASSWORD="$KELM_DB_SITE_PASSWORD"

# The settings of the site's clients, where a further client finds them (--join).
rm -rf "$joining"
mkdir -p "$joining/Quillmere"
# Made here, not by the stand-in's redirection: that happens in the child, which
# a busy machine may run after the wait below has first read the file.
: >"$state/standin.out"
: >"$state/standin.err"
"$build/tools/standin/kelm-standin" --port "$port" --client-config "$joining_settings" \
  "${standin_args[@]}" >"$state/standin.out" 2>"$state/standin.err" &
standin_pid=$!
# The passwords stay with the stand-in, not in the client's environment.
unset KELM_STANDIN_DB_PASSWORD KELM_STANDIN_SITE_DB_PASSWORD KELM_STANDIN_AMQP_PASSWORD KELM_DB_PASSWORD \
  KELM_DB_SITE_PASSWORD KELM_AMQP_PASSWORD KELM_STANDIN_AMQP_SERVICE_PASSWORD KELM_AMQP_CLIENT_PASSWORD
unset KELM_RUN_BROKER_PASSWORD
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
  not_started "$state/standin.err"
  exit 1
fi
echo "run.sh: a further client joins this site with: $root/scripts/run.sh --join"
if [ "${KELM_RUN_SITE_ONLY:-}" = yes ]; then
  # The site alone, for clients started with --join: until interrupted.
  echo "run.sh: the site runs until Ctrl+C"
  wait "$standin_pid" || true
  exit 0
fi
mkdir -p "$state/config/Quillmere"
cp "$joining_settings" "$state/config/Quillmere/Logger.conf"
run_client
