#!/usr/bin/env bash
# The player beside mpv on the same clips, in one command: builds bench_playback
# (optimised as the run command builds the client), starts a virtual display
# of its own, and plays each clip in the player with its OpenGL view against
# `mpv --vo=gpu --gpu-sw`, and without a view against `mpv --vo=null`, the X
# server and both players pinned to the same cores, in alternating rounds. It
# ends with a table of medians: processor time per second of playback, the X
# server's share on each side, and the pictures each side skipped, showed late
# or dropped. The clips (1080p25 ProRes 422 HQ 10-bit, DNxHR SQ and H.264,
# 1080p50 and 720p59.94 H.264, 2160p25 10-bit HEVC) are made with ffmpeg at
# run time.
#
#   bench/playback-vs-mpv.sh [seconds of each clip, default 10] [prores] [dnxhr] [h264] [h264-50] [h264-5994] [hevc]
#
# Environment: KELM_BENCH_CORES (default 4-7), KELM_BENCH_ROUNDS (default 3),
# KELM_BENCH_BUILD (the build folder, default build-bench, configured here
# when it is not yet), KELM_JOBS (compile jobs, default 3), KELM_BENCH_LOAD
# (busy loops run on the same cores through every round, default 0: a load
# that is the same for both sides and for each run, where the machine's own
# load is neither).
# Needs mpv, ffmpeg (with libx264, libx265), Xvfb and taskset: apt-get install
# mpv ffmpeg xvfb util-linux.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=${KELM_BENCH_CORES:-4-7}
rounds=${KELM_BENCH_ROUNDS:-3}
build=${KELM_BENCH_BUILD:-$root/build-bench}
jobs=${KELM_JOBS:-3}
load=${KELM_BENCH_LOAD:-0}
if ! [[ "$load" =~ ^[0-9]+$ ]] || [ "$load" -gt 64 ]; then
  echo "playback-vs-mpv.sh: KELM_BENCH_LOAD is a number of busy loops, 0 to 64" >&2
  exit 1
fi
started=$(date +%s)

for tool in mpv ffmpeg Xvfb taskset cmake ninja; do
  if ! command -v "$tool" >/dev/null; then
    echo "playback-vs-mpv.sh: $tool is missing (apt-get install mpv ffmpeg xvfb util-linux cmake ninja-build)" >&2
    exit 1
  fi
done

export root KELM_DEBUG_INFO=${KELM_DEBUG_INFO:--g0}
. "$root/scripts/ccache-env.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=ON \
    -DKELM_DEBUG_INFO="$KELM_DEBUG_INFO" -DKELM_OPTIMIZE= >/dev/null
fi
cmake --build "$build" -j "$jobs" --target bench_playback >/dev/null

# A display of its own, on the same cores as the players: its drawing is
# part of what each side costs. Descriptors above 2 are not passed on.
displayfile=$(mktemp)
xvfb=
loops=()
cleanup() {
  for loop in "${loops[@]}"; do
    kill "$loop" 2>/dev/null || true
    wait "$loop" 2>/dev/null || true
  done
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null || true
    wait "$xvfb" 2>/dev/null || true
  fi
  rm -f "$displayfile"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
taskset -c "$cores" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfile" \
  </dev/null >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  sleep 0.1
done
if [ ! -s "$displayfile" ]; then
  echo "playback-vs-mpv.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=:$(head -n1 "$displayfile") BENCH_X_SERVER_PID=$xvfb

# The controlled load: busy loops at the players' priority on their cores,
# started before the first round and kept to the last.
for _ in $(seq "$load"); do
  taskset -c "$cores" bash -c 'while :; do :; done' </dev/null >/dev/null 2>&1 &
  loops+=($!)
done
echo "cores $cores of $(nproc), $load busy loops on them; load before: $(cut -d' ' -f1-3 /proc/loadavg)"
# The bench prints each round as it goes and the table at its end.
seconds=10
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi
taskset -c "$cores" "$build/bench/bench_playback" "$seconds" "$@" --rounds "$rounds"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg); $(( $(date +%s) - started )) s in all"
