#!/usr/bin/env bash
# Runs one test program with an empty home of its own, so no test reads or
# writes the user's real settings, logs or caches. Every test starts through
# this script: its folders are made by one mkdir, the name chosen here (mkdir
# fails on a name that exists, and the next is tried), to spare each test the
# processes of mktemp and chmod.
set -u
for attempt in 1 2 3 4 5 6 7 8 9 10; do
  home="${TMPDIR:-/tmp}/kelm-test.$$.$RANDOM$RANDOM"
  if mkdir -m 700 "$home" "$home/.config" "$home/.local" "$home/.local/share" "$home/.cache" \
      "$home/run" 2>/dev/null; then
    break
  fi
  home=""
done
if [ -z "$home" ]; then
  echo "isolated.sh: cannot make a home folder in ${TMPDIR:-/tmp}" >&2
  exit 1
fi
trap 'rm -rf "$home"' EXIT
export HOME="$home"
export XDG_CONFIG_HOME="$home/.config"
export XDG_DATA_HOME="$home/.local/share"
export XDG_CACHE_HOME="$home/.cache"
export XDG_RUNTIME_DIR="$home/run"
export TZ="${KELM_TEST_TZ:-UTC}"
export LC_ALL=C.UTF-8 LANG=C.UTF-8
export QT_QPA_PLATFORM=offscreen
export ALSOFT_DRIVERS="${ALSOFT_DRIVERS:-null}"
"$@"
