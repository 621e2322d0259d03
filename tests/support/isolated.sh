#!/usr/bin/env bash
# Runs one test program with an empty home of its own, so no test reads or
# writes the user's real settings, logs or caches.
set -u
home=$(mktemp -d "${TMPDIR:-/tmp}/kelm-test.XXXXXX")
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export TZ="${KELM_TEST_TZ:-UTC}"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
export QT_QPA_PLATFORM=offscreen
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
"$@"
