#!/usr/bin/env bash
# A throwaway MariaDB server for the database tests.
#
#   mariadb-fixture.sh start   STATE_DIR SCHEMA_DIR   new data folder, server, test user, schemas
#   mariadb-fixture.sh stop    STATE_DIR              stops the server and removes everything
#   mariadb-fixture.sh halt    STATE_DIR              stops the server, keeps its data
#   mariadb-fixture.sh resume  STATE_DIR              starts the halted server again on its port
#   mariadb-fixture.sh open    STATE_DIR SCHEMA_DIR DATA_DIR
#                                                     a server over a data folder that outlives the run:
#                                                     made with the schemas when it is new, kept otherwise;
#                                                     the user's password is set anew for each run
#   mariadb-fixture.sh close   STATE_DIR              stops that server, keeps DATA_DIR, removes the rest
#
# STATE_DIR/env holds what the tests read: host, port, socket, user and password.
# Every start begins from an empty data folder, so no run depends on an earlier one.
# A server's temporary files stay in its own run folder: servers of other runs on
# the machine share no names with it in /tmp.
#
# The throwaway servers trade durability for speed (the log is flushed about once a
# second, no doublewrite buffer) and their user may do anything. A kept server
# ("open") holds what users logged: every commit is on disk before it is answered,
# pages are written through the doublewrite buffer, and its user (the one clients
# are given) reads and writes rows of the schemas of SCHEMA_DIR only (no table
# changes, no triggers: one client cannot break another's writes). With
# $KELM_DB_FIXTURE_SITE_SCHEMAS and $KELM_DB_FIXTURE_SITE_PASSWORD, a second user,
# the site's own ($KELM_DB_SITE_USER in the env file), has rights on those schemas
# and on the clients' ones: what the site keeps for itself (users and their rights)
# is out of the clients' reach.
# Works as root and as a normal user: the server runs as the invoking user, and
# the fixture talks to it as that user over the socket (socket authentication).
set -euo pipefail

cmd=${1:?command}
state=${2:?state folder}

runas=$(id -un)
# The server lives in sbin, which is not on a normal user's PATH.
mariadbd=$(PATH="$PATH:/usr/sbin:/usr/local/sbin:/sbin:/usr/libexec" command -v mariadbd || true)
if [ -z "$mariadbd" ]; then
    echo "mariadb-fixture: mariadbd not found (scripts/install-deps.sh installs mariadb-server)" >&2
    exit 1
fi
# The run command passes a password of its own for each run.
dbuser=kelm_test
dbpass=${KELM_DB_FIXTURE_PASSWORD:-kelm-test-password}
# The site's own user of a kept server, when the site names schemas of its own.
siteuser=""
sitepass=""
if [ -n "${KELM_DB_FIXTURE_SITE_SCHEMAS:-}" ] && [ -n "${KELM_DB_FIXTURE_SITE_PASSWORD:-}" ]; then
    siteuser=kelm_standin
    sitepass=$KELM_DB_FIXTURE_SITE_PASSWORD
fi

log() { echo "mariadb-fixture: $*" >&2; }

read_env() {
    # shellcheck disable=SC1090
    . "$state/env"
}

# The schemas the schema files make (those a kept server's client user may use).
own_schemas() {
    sed -n 's/^[[:space:]]*CREATE[[:space:]]\{1,\}DATABASE[[:space:]]\{1,\}\(IF[[:space:]]\{1,\}NOT[[:space:]]\{1,\}EXISTS[[:space:]]\{1,\}\)\{0,1\}`\{0,1\}\([A-Za-z0-9_]\{1,\}\).*/\2/Ip' "$1"/*.sql \
        | sort -u | grep -E '^[A-Za-z0-9_]+$'
}

# The site's own schemas, out of the clients' reach.
site_schemas() {
    for name in ${KELM_DB_FIXTURE_SITE_SCHEMAS:-}; do echo "$name"; done | sort -u | grep -E '^[A-Za-z0-9_]+$' || true
}

# The statements that drop every trigger on the clients' schemas: the schema
# files make none, so one there was made by a user of a kept server when users
# could, and would answer every client's writes with its own failure.
drop_triggers() {
    local socket=$1 schemas list
    schemas=$(own_schemas "$2" | sed "s/.*/'&'/" | paste -sd, -)
    [ -n "$schemas" ] || return 0
    list=$(mariadb --no-defaults --socket="$socket" -u"$runas" -N -B -e \
        "SELECT CONCAT('DROP TRIGGER IF EXISTS \`', TRIGGER_SCHEMA, '\`.\`', TRIGGER_NAME, '\`;')
           FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA IN ($schemas)") || return 1
    [ -z "$list" ] || log "dropping the triggers left on the clients' schemas"
    printf '%s\n' "$list"
}

# The statements that drop the accounts a site made for its users.
drop_user_accounts() {
    local list
    list=$(mariadb --no-defaults --socket="$1" -u"$runas" -N -B -e \
        "SELECT CONCAT('DROP USER IF EXISTS \'', User, '\'@\'', Host, '\';') FROM mysql.user
           WHERE User LIKE 'kelm\\_u\\_%'") || return 1
    printf '%s\n' "$list"
}

# The statements the client issues on its schemas: it reads and writes rows,
# and changes no table (no DDL, no triggers, no views, no routines).
client_rights="SELECT, INSERT, UPDATE, DELETE"

# Grants the rights ($2: "ALL PRIVILEGES" or a list) on each named schema. "_" is
# escaped, since it matches any character in a grant.
grant_schemas() {
    local user=$1 rights=$2 name
    shift 2
    for name in "$@"; do
        echo "GRANT $rights ON \`${name//_/\\_}\`.* TO '$user'@'127.0.0.1';"
    done
}

free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

launch() {
    # $1 data folder, $2 socket, $3 port, $4 pid file, $5 "durable" for a kept server
    local flush=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0)
    if [ "${5:-}" = durable ]; then
        flush=(--innodb-flush-log-at-trx-commit=1 --innodb-doublewrite=1)
    fi
    # The server outlives this script: it takes none of the descriptors we were given.
    "$(dirname "$0")/detached.sh" "$mariadbd" --no-defaults --user="$runas" --datadir="$1" --socket="$2" --port="$3" \
        --bind-address=127.0.0.1 --pid-file="$4" --log-error="$state/server.log" --tmpdir="$KELM_DB_RUN" \
        --skip-name-resolve --skip-log-bin --innodb-buffer-pool-size=32M \
        --innodb-log-file-size=8M "${flush[@]}" \
        --innodb-lock-wait-timeout=1 --max-connections=200 --character-set-server=utf8mb4 \
        --collation-server=utf8mb4_bin --sql-mode=STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION \
        </dev/null >/dev/null 2>&1 &
    local i
    for i in $(seq 1 300); do
        if mariadb-admin --no-defaults --socket="$2" -u"$runas" ping >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.1
    done
    log "server did not start; its log:"
    tail -n 30 "$state/server.log" >&2 || true
    return 1
}

shutdown_server() {
    [ -f "$state/env" ] || return 0
    read_env
    local pid=""
    [ -f "$KELM_DB_PIDFILE" ] && pid=$(cat "$KELM_DB_PIDFILE" 2>/dev/null || true)
    # A server a test left stopped by a signal answers nothing until it goes on.
    [ -n "$pid" ] && kill -CONT "$pid" 2>/dev/null || true
    # Every wait is bounded: a server that hangs is killed, never waited for.
    if timeout 30 mariadb-admin --no-defaults --connect-timeout=5 --socket="$KELM_DB_SOCKET" -u"$runas" \
        shutdown >/dev/null 2>&1; then
        local i
        # The pid file goes before the process has closed its data files.
        for i in $(seq 1 200); do
            if [ ! -e "$KELM_DB_PIDFILE" ] && { [ -z "$pid" ] || ! kill -0 "$pid" 2>/dev/null; }; then
                return 0
            fi
            sleep 0.05
        done
    fi
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        local i
        for i in $(seq 1 100); do
            kill -0 "$pid" 2>/dev/null || return 0
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
        for i in $(seq 1 50); do
            kill -0 "$pid" 2>/dev/null || return 0
            sleep 0.1
        done
        log "the server (process $pid) did not end"
        return 1
    fi
    # Without a process id the server is gone only when its pid file is.
    [ ! -e "$KELM_DB_PIDFILE" ]
}

case "$cmd" in
start)
    schemas=${3:?schema folder}
    "$0" stop "$state" || true
    mkdir -p "$state"
    run=$(mktemp -d "${TMPDIR:-/tmp}/kelm-mariadb.XXXXXX")
    data="$run/data"
    mariadb-install-db --no-defaults --user="$runas" --datadir="$data" \
        --auth-root-authentication-method=socket --skip-test-db --tmpdir="$run" >"$state/install.log" 2>&1 || {
        log "mariadb-install-db failed:"; cat "$state/install.log" >&2; exit 1; }
    port=$(free_port)
    cat >"$state/env" <<EOF
KELM_DB_RUN=$run
KELM_DB_DATA=$data
KELM_DB_SOCKET=$run/mysqld.sock
KELM_DB_PIDFILE=$run/mysqld.pid
KELM_DB_HOST=127.0.0.1
KELM_DB_PORT=$port
KELM_DB_USER=$dbuser
KELM_DB_PASSWORD=$dbpass
KELM_DB_SCRIPT=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
EOF
    read_env
    launch "$data" "$KELM_DB_SOCKET" "$port" "$KELM_DB_PIDFILE"
    {
        echo "CREATE USER '$dbuser'@'127.0.0.1' IDENTIFIED BY '$dbpass';"
        echo "GRANT ALL PRIVILEGES ON *.* TO '$dbuser'@'127.0.0.1' WITH GRANT OPTION;"
        for f in "$schemas"/*.sql; do cat "$f"; done
    } | mariadb --no-defaults --socket="$KELM_DB_SOCKET" -u"$runas"
    log "server up on 127.0.0.1:$port"
    ;;
open)
    schemas=${3:?schema folder}
    data=${4:?data folder}
    "$0" close "$state" || true
    mkdir -p "$state"
    run=$(mktemp -d "${TMPDIR:-/tmp}/kelm-mariadb.XXXXXX")
    fresh=no
    if [ ! -d "$data/mysql" ]; then
        fresh=yes
        rm -rf "$data"
        mkdir -p "$data"
        chmod 700 "$data"
        mariadb-install-db --no-defaults --user="$runas" --datadir="$data" \
            --auth-root-authentication-method=socket --skip-test-db --tmpdir="$run" >"$state/install.log" 2>&1 || {
            log "mariadb-install-db failed:"; cat "$state/install.log" >&2; rm -rf "$data"; exit 1; }
    fi
    port=$(free_port)
    (
        umask 077
        {
            echo "KELM_DB_RUN=$run"
            echo "KELM_DB_DATA=$data"
            echo "KELM_DB_SOCKET=$run/mysqld.sock"
            echo "KELM_DB_PIDFILE=$run/mysqld.pid"
            echo "KELM_DB_HOST=127.0.0.1"
            echo "KELM_DB_PORT=$port"
            echo "KELM_DB_USER=$dbuser"
            echo "KELM_DB_PASSWORD=$dbpass"
            echo "KELM_DB_SCRIPT=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
            echo "KELM_DB_DURABLE=yes"
            if [ -n "$siteuser" ]; then
                echo "KELM_DB_SITE_USER=$siteuser"
                echo "KELM_DB_SITE_PASSWORD=$sitepass"
            fi
        } >"$state/env"
    )
    read_env
    launch "$data" "$KELM_DB_SOCKET" "$port" "$KELM_DB_PIDFILE" durable
    # shellcheck disable=SC2046
    {
        # A site kept from before may have given its users more rights than they
        # have now (every right on the server, the site's schemas): each starts anew.
        for user in "$dbuser" ${siteuser:+"$siteuser"}; do
            echo "CREATE USER IF NOT EXISTS '$user'@'127.0.0.1' IDENTIFIED BY 'unset';"
            echo "REVOKE ALL PRIVILEGES, GRANT OPTION FROM '$user'@'127.0.0.1';"
        done
        echo "ALTER USER '$dbuser'@'127.0.0.1' IDENTIFIED BY '$dbpass';"
        grant_schemas "$dbuser" "$client_rights" $(own_schemas "$schemas")
        # The accounts the site made for its users in an earlier run: it makes
        # them anew, with new passwords, once its checks are in place.
        drop_user_accounts "$KELM_DB_SOCKET"
        if [ -n "$siteuser" ]; then
            # The site makes its own schemas' tables, and writes the clients'
            # rows as a client does. It gives each of its users an account of
            # its own with the clients' rights, and makes the triggers that check
            # those accounts' writes.
            echo "ALTER USER '$siteuser'@'127.0.0.1' IDENTIFIED BY '$sitepass';"
            grant_schemas "$siteuser" "$client_rights, TRIGGER" $(own_schemas "$schemas") | sed 's/;$/ WITH GRANT OPTION;/'
            echo "GRANT CREATE USER ON *.* TO '$siteuser'@'127.0.0.1';"
            grant_schemas "$siteuser" "ALL PRIVILEGES" $(site_schemas)
        fi
        if [ "$fresh" = yes ]; then
            for f in "$schemas"/*.sql; do cat "$f"; done
        else
            drop_triggers "$KELM_DB_SOCKET" "$schemas"
        fi
    } | mariadb --no-defaults --socket="$KELM_DB_SOCKET" -u"$runas" || {
        log "the server's user or schemas could not be set up"; shutdown_server; exit 1; }
    log "server up on 127.0.0.1:$port over $data"
    ;;
close)
    if [ -f "$state/env" ]; then
        shutdown_server
        read_env
        rm -rf "$KELM_DB_RUN"
        rm -f "$state/env"
    fi
    ;;
halt)
    shutdown_server
    ;;
freeze)
    # Stopped as a hung process is: connections are taken by the system and
    # wait, unanswered, until thaw.
    read_env
    kill -STOP "$(cat "$KELM_DB_PIDFILE")"
    ;;
thaw)
    read_env
    kill -CONT "$(cat "$KELM_DB_PIDFILE")"
    ;;
resume)
    read_env
    # A server still running keeps its data folder locked. A second one would
    # wait for that lock, then start over the folder once the first has gone,
    # even while stop removes it: resuming a running server does nothing.
    running=$(cat "$KELM_DB_PIDFILE" 2>/dev/null || true)
    if [ -n "$running" ] && [ "$(cat "/proc/$running/comm" 2>/dev/null)" = mariadbd ]; then
        exit 0
    fi
    launch "$KELM_DB_DATA" "$KELM_DB_SOCKET" "$KELM_DB_PORT" "$KELM_DB_PIDFILE" \
        "$([ "${KELM_DB_DURABLE:-}" = yes ] && echo durable)"
    ;;
stop)
    if [ -f "$state/env" ]; then
        shutdown_server
        read_env
        rm -rf "$KELM_DB_RUN"
        rm -f "$state/env"
    fi
    ;;
*)
    log "unknown command $cmd"
    exit 2
    ;;
esac
