#!/usr/bin/env bash
# A throwaway RabbitMQ node for the AMQP and system-message tests.
#
#   rabbitmq-fixture.sh start   STATE_DIR           new node: own name, ports, epmd, data, user, vhost
#   rabbitmq-fixture.sh stop    STATE_DIR           stops the node and its epmd, removes everything
#   rabbitmq-fixture.sh ctl     STATE_DIR ARGS...   rabbitmqctl against the node (close_connection,
#                                                   stop_app, start_app, list_queues ...)
#   rabbitmq-fixture.sh restart STATE_DIR           stops the whole node and starts it again on
#                                                   the same ports and data (a broker restart)
#   rabbitmq-fixture.sh env     STATE_DIR           prints the env file
#
# STATE_DIR/env holds what the tests read: host, port, user, password, vhost,
# and the clients' account. The node has two accounts: the services' one
# (KELM_AMQP_USER, every right on the virtual host) and the clients' one
# (KELM_AMQP_CLIENT_USER), which may write to and read only the system exchange
# and the queues the broker names (amq.gen-*), and configure only those queues:
# a client's login can neither publish elsewhere nor touch what the services
# declare, nor delete the system exchange (configure is what exchange.delete
# needs). The node declares the system exchange at boot, so that it is there
# before any client comes.
# KELM_AMQP_FIXTURE_CHANNEL_MAX caps the channels a connection may open.
# The node never touches the system's node: its own node name, AMQP port,
# distribution port, epmd port, cookie (HOME), data and log folders under a
# temporary folder. Works as root and as a normal user. Fails loudly when the
# node does not come up.
set -euo pipefail

cmd=${1:?command}
state=${2:?state folder}
shift 2

# The run command passes a password of its own for each run, and the broker
# port the client dials (the AMQP port of the service kinds); a test that plays
# the machine's own broker passes that broker's default account.
user=${KELM_AMQP_FIXTURE_USER:-kelm-test}
pass=${KELM_AMQP_FIXTURE_PASSWORD:-kelm-test-password}
client_user=${KELM_AMQP_FIXTURE_CLIENT_USER:-kelm-client}
client_pass=${KELM_AMQP_FIXTURE_CLIENT_PASSWORD:-kelm-client-password}
channel_max=${KELM_AMQP_FIXTURE_CHANNEL_MAX:-}
vhost=/
# What a client's account may write to and read: the exchange of the system
# messages and the exclusive queues the broker names for subscribers. It may
# configure (declare, delete) only those queues.
system_exchange=kelm_system_messages
client_names="^(amq\\.gen-.*|$system_exchange)\$"
client_configure='^amq\.gen-.*$'

log() { echo "rabbitmq-fixture: $*" >&2; }

free_port() {
    /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

read_env() {
    # shellcheck disable=SC1090
    . "$state/env"
    export HOME="$KELM_AMQP_RUN/home"
    export RABBITMQ_NODENAME="$KELM_AMQP_NODE"
    export RABBITMQ_NODE_IP_ADDRESS=127.0.0.1
    export RABBITMQ_NODE_PORT="$KELM_AMQP_PORT"
    export RABBITMQ_DIST_PORT="$KELM_AMQP_DIST_PORT"
    export ERL_EPMD_PORT="$KELM_AMQP_EPMD_PORT"
    export ERL_EPMD_ADDRESS=127.0.0.1
    export RABBITMQ_CTL_DIST_PORT_MIN="$KELM_AMQP_CTL_PORT"
    export RABBITMQ_CTL_DIST_PORT_MAX="$((KELM_AMQP_CTL_PORT + 20))"
    export RABBITMQ_MNESIA_BASE="$KELM_AMQP_RUN/mnesia"
    export RABBITMQ_LOG_BASE="$KELM_AMQP_RUN/log"
    export RABBITMQ_CONFIG_FILE="$KELM_AMQP_RUN/rabbitmq.conf"
    export RABBITMQ_ADVANCED_CONFIG_FILE="$KELM_AMQP_RUN/advanced.config"
    export RABBITMQ_ENABLED_PLUGINS_FILE="$KELM_AMQP_RUN/enabled_plugins"
    export RABBITMQ_CONF_ENV_FILE="$KELM_AMQP_RUN/rabbitmq-env.conf"
    export RABBITMQ_PID_FILE="$KELM_AMQP_RUN/node.pid"
    export RABBITMQ_USE_LONGNAME=false
    export RABBITMQ_ALLOW_INPUT=
    # Erlang distribution on the loopback only. A test node is idle most of the
    # time: its schedulers sleep instead of spinning while they wait for work,
    # and two of them are plenty (the tests run beside a parallel build).
    export RABBITMQ_SERVER_ADDITIONAL_ERL_ARGS="-kernel inet_dist_use_interface {127,0,0,1} +S 2:2 +sbwt none +sbwtdcpu none +sbwtdio none"
    export RABBITMQ_CTL_ERL_ARGS="+S 1:1 +sbwt none +sbwtdcpu none +sbwtdio none"
}

ctl() {
    /usr/lib/rabbitmq/bin/rabbitmqctl -n "$RABBITMQ_NODENAME" "$@"
}

# How many times the node's log says its start-up completed; bash alone, as
# the wait below asks ten times a second.
startups() {
    local n=0 line file
    for file in "$KELM_AMQP_RUN"/log/*.log; do
        [ -f "$file" ] || continue
        while IFS= read -r line; do
            case $line in *"Server startup complete"*) n=$((n + 1)) ;; esac
        done <"$file"
    done
    echo "$n"
}

launch() {
    # A restart appends to the same log: only a line written after this launch counts.
    local before
    before=$(startups)
    # The node (and the epmd it starts) outlives this script: it takes none of the
    # descriptors we were given.
    "$(dirname "$0")/detached.sh" /usr/lib/rabbitmq/bin/rabbitmq-server </dev/null >"$KELM_AMQP_RUN/server.out" 2>&1 &
    local launcher=$!
    echo "$launcher" >"$KELM_AMQP_RUN/launcher.pid"
    # The node logs "Server startup complete" once its last boot step ran (its
    # listener, user and virtual host are there). Watching for that line costs
    # next to nothing, where "rabbitmqctl wait" boots an Erlang VM of its own,
    # seconds of processor time for each start. A node that dies fails the wait
    # at once; the deadline (two minutes) covers a node that hangs. The pause
    # between looks is read's time-out on a pipe that never delivers (no sleep
    # process for each).
    local i pause
    exec {pause}<> <(:)
    for i in $(seq 1 1200); do
        if [ "$(startups)" -gt "$before" ] && [ -s "$RABBITMQ_PID_FILE" ]; then
            exec {pause}>&-
            return 0
        fi
        kill -0 "$launcher" 2>/dev/null || break
        read -r -t 0.1 -u "$pause" _ || true
    done
    exec {pause}>&-
    log "node did not start; its output and log:"
    tail -n 40 "$KELM_AMQP_RUN/server.out" >&2 || true
    tail -n 40 "$KELM_AMQP_RUN"/log/*.log >&2 2>/dev/null || true
    return 1
}

halt_node() {
    local node_pid=""
    [ -f "$RABBITMQ_PID_FILE" ] && node_pid=$(cat "$RABBITMQ_PID_FILE" 2>/dev/null || true)
    # TERM stops the node as "rabbitmqctl stop" does (its signal handler runs the
    # same orderly shutdown) without booting a VM for the command. Every wait is
    # bounded: a node still there after 30 s is killed.
    local i
    if [ -n "$node_pid" ] && kill -0 "$node_pid" 2>/dev/null; then
        kill -TERM "$node_pid" 2>/dev/null || true
        for i in $(seq 1 300); do
            kill -0 "$node_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$node_pid" 2>/dev/null; then
            kill -9 "$node_pid" 2>/dev/null || true
            for i in $(seq 1 50); do
                kill -0 "$node_pid" 2>/dev/null || break
                sleep 0.1
            done
        fi
    fi
    if [ -f "$KELM_AMQP_RUN/launcher.pid" ]; then
        local pid
        pid=$(cat "$KELM_AMQP_RUN/launcher.pid")
        kill "$pid" 2>/dev/null || true
        rm -f "$KELM_AMQP_RUN/launcher.pid"
    fi
    rm -f "$RABBITMQ_PID_FILE"
}

case "$cmd" in
start)
    "$0" stop "$state" || true
    mkdir -p "$state"
    run=$(mktemp -d "${TMPDIR:-/tmp}/kelm-rabbitmq.XXXXXX")
    mkdir -p "$run/home" "$run/mnesia" "$run/log"
    chmod 700 "$run/home"
    # A cookie of its own: rabbitmqctl finds it through HOME.
    /usr/bin/python3 -c 'import secrets; print(secrets.token_hex(16).upper(), end="")' >"$run/home/.erlang.cookie"
    chmod 400 "$run/home/.erlang.cookie"
    amqp_port=${KELM_AMQP_FIXTURE_PORT:-$(free_port)}
    dist_port=$(free_port)
    epmd_port=$(free_port)
    ctl_port=$(free_port)
    node="kelm$(basename "$run" | tr -dc 'A-Za-z0-9')@localhost"
    cat >"$state/env" <<EOF
KELM_AMQP_RUN=$run
KELM_AMQP_NODE=$node
KELM_AMQP_HOST=127.0.0.1
KELM_AMQP_PORT=$amqp_port
KELM_AMQP_DIST_PORT=$dist_port
KELM_AMQP_EPMD_PORT=$epmd_port
KELM_AMQP_CTL_PORT=$ctl_port
KELM_AMQP_USER=$user
KELM_AMQP_PASSWORD=$pass
KELM_AMQP_VHOST=$vhost
KELM_AMQP_CLIENT_USER=$client_user
KELM_AMQP_CLIENT_PASSWORD=$client_pass
KELM_AMQP_SCRIPT=$(cd "$(dirname "$0")" && pwd)/$(basename "$0")
EOF
    # Both accounts are in the definitions the node loads at boot (no
    # rabbitmqctl, which boots a VM of its own): passwords as the broker's
    # salted SHA-256 hashes, read from the environment, never from arguments.
    KELM_FIXTURE_USER=$user KELM_FIXTURE_PASS=$pass KELM_FIXTURE_CLIENT_USER=$client_user \
    KELM_FIXTURE_CLIENT_PASS=$client_pass KELM_FIXTURE_VHOST=$vhost KELM_FIXTURE_CLIENT_NAMES=$client_names \
    KELM_FIXTURE_CLIENT_CONFIGURE=$client_configure KELM_FIXTURE_EXCHANGE=$system_exchange \
    /usr/bin/python3 -c '
import base64, hashlib, json, os, secrets, sys
def hashed(password):
    salt = secrets.token_bytes(4)
    return base64.b64encode(salt + hashlib.sha256(salt + password.encode("utf-8")).digest()).decode()
e = os.environ
vhost = e["KELM_FIXTURE_VHOST"]
names = e["KELM_FIXTURE_CLIENT_NAMES"]
users = [(e["KELM_FIXTURE_USER"], e["KELM_FIXTURE_PASS"], ".*", ".*", ".*")]
if e["KELM_FIXTURE_CLIENT_USER"] != e["KELM_FIXTURE_USER"]:
    users.append((e["KELM_FIXTURE_CLIENT_USER"], e["KELM_FIXTURE_CLIENT_PASS"],
                  e["KELM_FIXTURE_CLIENT_CONFIGURE"], names, names))
json.dump({"users": [{"name": u, "password_hash": hashed(p), "hashing_algorithm": "rabbit_password_hashing_sha256",
                      "tags": []} for u, p, _, _, _ in users],
           "vhosts": [{"name": vhost}],
           "exchanges": [{"name": e["KELM_FIXTURE_EXCHANGE"], "vhost": vhost, "type": "fanout", "durable": True,
                          "auto_delete": False, "internal": False, "arguments": {}}],
           "permissions": [{"user": u, "vhost": vhost, "configure": c, "write": w, "read": r}
                           for u, _, c, w, r in users]}, sys.stdout)
' >"$run/definitions.json"
    chmod 600 "$run/definitions.json"
    cat >"$run/rabbitmq.conf" <<EOF
listeners.tcp.1 = 127.0.0.1:$amqp_port
load_definitions = $run/definitions.json
default_vhost = $vhost
default_user = $user
default_pass = $pass
default_permissions.configure = .*
default_permissions.read = .*
default_permissions.write = .*
loopback_users = none
disk_free_limit.absolute = 1MB
log.file.level = info
log.console = false
EOF
    if [ -n "$channel_max" ]; then
        echo "channel_max = $channel_max" >>"$run/rabbitmq.conf"
    fi
    echo '[].' >"$run/enabled_plugins"
    echo '[].' >"$run/advanced.config"
    : >"$run/rabbitmq-env.conf"
    read_env
    launch
    log "node $node up on 127.0.0.1:$amqp_port (epmd $epmd_port)"
    ;;
restart)
    read_env
    halt_node
    launch
    ;;
ctl)
    read_env
    ctl "$@"
    ;;
env)
    cat "$state/env"
    ;;
stop)
    if [ -f "$state/env" ]; then
        read_env
        halt_node
        # The epmd of this node listens on its private port only.
        epmd -port "$ERL_EPMD_PORT" -kill >/dev/null 2>&1 || true
        rm -rf "$KELM_AMQP_RUN"
        rm -f "$state/env"
    fi
    ;;
*)
    log "unknown command $cmd"
    exit 2
    ;;
esac
