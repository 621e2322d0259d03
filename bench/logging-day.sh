#!/usr/bin/env bash
# A logger's working day, compressed, driven through the window as a user drives it,
# to see whether the client's memory grows with the entries typed.
#
#   bench/logging-day.sh [MINUTES]        (default 30)
#
# Starts a display of its own (Xvfb, 1920x1080) and a fresh local site with
# scripts/run.sh on ports of its own, signs in as demo, stretches the window over
# the screen and then, with xdotool's keys and clicks: types an entry every 10 s,
# opens another of the demo clips every minute, runs a quick search every 5
# minutes (and goes back to the media space), and starts playback again from the
# clip's start every 5 s. Every minute it records the client's resident memory and
# the anonymous part of it, its heap in use and the heap's size (glibc's mallinfo2,
# read by a small library preloaded into the client, bench/logging-day-heap.c,
# whose thread the thread count includes), its threads and open files; at the end
# it fits the growth from minute 5 to the last (MB an hour) and sums the client's
# own account of each playback run (pictures late and skipped) and its warnings.
#
# Uses the client and stand-in of $KELM_BUILD_DIR (build/), which it does not
# build. Needs Xvfb, xdotool, ImageMagick's import (screenshots) and gcc.
# KELM_DAY_CORES (8-9) pins the display, the site and the client;
# KELM_DAY_DISPLAY (:82) and KELM_DAY_PORT (23100: the site's ports are
# 23010-23304 around it, the broker's 23672) keep clear of other runs;
# KELM_DAY_OUT names the folder of the run's records (build/logging-day-<time>).
# KELM_DAY_SAMPLE=yes also preloads the heap sampler (bench/logging-day-sample.c),
# which writes the blocks held, by call stack, half a minute into every fifth
# minute (samples/dump-0.txt at 0:30, dump-1.txt at 5:30, ...: the same clip open
# each time); bench/logging-day-sample.py compares two. Its tables count in the
# client's memory: such a run's memory figures are not the client's.
# The window's coordinates are those of the first start at 1920x1080.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
minutes=${1:-30}
build=${KELM_BUILD_DIR:-$root/build}
cores=${KELM_DAY_CORES:-8-9}
display=${KELM_DAY_DISPLAY:-:82}
base=${KELM_DAY_PORT:-23100}
out=${KELM_DAY_OUT:-$build/logging-day-$(date -u +%Y%m%d-%H%M%S)}
mkdir -p "$out"
log() { echo "logging-day: $*" | tee -a "$out/driver.log"; }

for tool in Xvfb xdotool import gcc; do
  command -v "$tool" >/dev/null || { echo "logging-day: needs $tool" >&2; exit 2; }
done
[ -x "$build/src/logger/kelm-logger" ] && [ -x "$build/tools/standin/kelm-standin" ] ||
  { echo "logging-day: build the client and the stand-in into $build first" >&2; exit 2; }

gcc -O2 -shared -fPIC -o "$out/heapprobe.so" "$root/bench/logging-day-heap.c" -lpthread
preload=$out/heapprobe.so
samples=""
if [ "${KELM_DAY_SAMPLE:-}" = yes ]; then
  samples=$out/samples
  mkdir -p "$samples"
  gcc -O2 -shared -fPIC -o "$out/heapsample.so" "$root/bench/logging-day-sample.c" -lpthread -ldl
  preload+=:$out/heapsample.so
fi

xvfb_pid=""
run_pid=""
finish() {
  trap '' INT TERM HUP
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then
    kill -TERM "$run_pid" 2>/dev/null || true
    for _ in $(seq 1 350); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  if [ -n "$xvfb_pid" ]; then kill -TERM "$xvfb_pid" 2>/dev/null || true; fi
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

taskset -c "$cores" Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 1 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# The site on ports of its own, data in the run's folder, made anew (run.sh
# reads the stand-in's further options from one line).
standin_ports="--rest-port $((base + 4)) --services-port $((base + 24)) --metadata-port $((base + 54))"
standin_ports+=" --search-port $((base + 204)) --files-port $((base - 90)) --ingest-port $((base + 10))"
standin_ports+=" --ingest-rest-port $((base + 14))"
KELM_RUN_SKIP_BUILD=yes KELM_BUILD_DIR=$build KELM_SITE_DIR=$out/site \
  KELM_STANDIN_PORT=$base KELM_RUN_BROKER_PORT=$((base + 572)) \
  KELM_STANDIN_EXTRA_ARGS="$standin_ports" \
  KELM_HEAPPROBE_FILE=$out/heap.txt KELM_HEAPPROBE_SECONDS=15 KELM_HEAPSAMPLE_DIR=$samples LD_PRELOAD=$preload \
  taskset -c "$cores" "$root/scripts/run.sh" --fresh-site </dev/null >"$out/run.out" 2>&1 &
run_pid=$!

wait_for() { # seconds, then a command that succeeds once it is there
  local end=$((SECONDS + $1)); shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    kill -0 "$run_pid" 2>/dev/null || return 1
    sleep 0.5
  done
}
login_window() { xdotool search --onlyvisible --name '^Login - KELM Logger$' >/dev/null 2>&1; }
wait_for 300 login_window || { log "no login dialog"; tail -20 "$out/run.out"; exit 1; }
password=$(sed -n 's/^kelm-standin: sign in as "demo" with the password "\(.*\)"$/\1/p' "$out/run.out" | head -n 1)
[ -n "$password" ] || { log "the stand-in named no password"; exit 1; }
# The client is run.sh's child, or a grandchild when KELM_BUILD_DIR's client is a
# wrapper (a heap profiler, say).
client=""
for pid in $(ps -o pid= --ppid "$run_pid"); do
  for candidate in "$pid" $(ps -o pid= --ppid "$pid"); do
    [ "$(cat "/proc/$candidate/comm" 2>/dev/null)" = kelm-logger ] && client=$candidate
  done
done
[ -n "$client" ] || { log "no client under run.sh"; exit 1; }
log "client $client; signing in"

login=$(xdotool search --onlyvisible --name '^Login - KELM Logger$' | head -n 1)
xdotool windowfocus --sync "$login" 2>/dev/null || true
xdotool key ctrl+a; xdotool type --delay 30 demo
xdotool key Tab ctrl+a; xdotool type --delay 30 "$password"
xdotool key Return
main_window() { xdotool search --onlyvisible --name '^KELM Logger$' >/dev/null 2>&1; }
wait_for 120 main_window || { log "no main window after the sign-in"; exit 1; }
window=$(xdotool search --onlyvisible --name '^KELM Logger$' | head -n 1)
sleep 3
# Without a window manager the window keeps its first size: stretched over the screen.
xdotool windowmove "$window" 0 0 windowsize "$window" 1920 1080
sleep 3
import -window root "$out/start.png"

# Places in the window (1920x1080, first start).
clip_rows=(381 413 443 475 537) # Title cards, Room tone, Night drive, Market square, Harbour interview
click() { xdotool mousemove "$1" "$2" click 1; }
restart_playback() { click 831 786; sleep 0.2; click 760 786; sleep 0.2; click 855 786; }
open_clip() { xdotool mousemove 119 "$1" click --repeat 2 --delay 80 1; }
type_entry() {
  click 1503 811; sleep 0.3
  xdotool type --delay 25 "entry $1 of the day, typed at $(date -u +%H:%M:%S)"
  xdotool key Return
}
search_and_back() {
  click 177 58; sleep 1          # the Search tab
  click 284 87; sleep 0.3        # quick search
  xdotool key ctrl+a; xdotool type --delay 40 "$1"; xdotool key Return
  sleep 4
  click 71 58; sleep 1           # Media Spaces
  click 76 103; sleep 2          # its space: the six clips again
}

status_of() { sed -n "s/^$1:[[:space:]]*\([0-9]*\).*/\1/p" "/proc/$client/status"; }
# One line a minute: resident memory, the anonymous part of it (the heap and other
# memory of the process's own, without the pages of its program and libraries,
# which the system drops and reads back as it likes), the heap's figures, threads
# (the heap probe's own thread included), open files and the entries typed.
record() {
  local rss anon threads files heap
  rss=$(status_of VmRSS)
  anon=$(sed -n 's/^Anonymous:[[:space:]]*\([0-9]*\).*/\1/p' "/proc/$client/smaps_rollup")
  threads=$(status_of Threads)
  files=$(find "/proc/$client/fd" -mindepth 1 2>/dev/null | wc -l)
  heap=$(tail -n 1 "$out/heap.txt" 2>/dev/null | awk '{print $2, $3}')
  [ -n "$heap" ] || heap="0 0"
  echo "$1 $rss ${anon:-0} $threads $files $heap $entries" >>"$out/minutes.txt"
  echo "$1 $rss ${anon:-0} $threads $files $heap $entries" | awk '{printf "logging-day: minute %3d  RSS %7.1f MB  anonymous %6.1f MB  heap in use %5.1f MB (held %5.1f MB)  threads %s  files %s  entries %s\n", $1, $2 / 1024, $3 / 1024, $6 / 1048576, $7 / 1048576, $4, $5, $8}' | tee -a "$out/driver.log"
}

echo "# minute rss_kb anonymous_kb threads files heap_in_use_bytes heap_held_bytes entries" >"$out/minutes.txt"
entries=0
clip=0
start=$SECONDS
record 0
open_clip "${clip_rows[0]}"; sleep 3; restart_playback
for ((tick = 1; tick <= minutes * 12; ++tick)); do
  # Each tick is 5 s of the day from the run's start, whatever the steps took.
  target=$((start + tick * 5))
  while [ "$SECONDS" -lt "$target" ]; do sleep 0.2; done
  kill -0 "$client" 2>/dev/null || { log "the client ended at tick $tick"; exit 1; }
  minute=$((tick / 12))
  if ((tick % 12 == 0)); then
    record "$minute"
    [ "$minute" -lt "$minutes" ] || break
    if ((minute % 5 == 0)); then
      search_and_back "$(printf '%s' a e o r i | cut -c $((minute / 5 % 5 + 1)))"
      import -window root "$out/search-$minute.png"
    fi
    clip=$(((clip + 1) % ${#clip_rows[@]}))
    open_clip "${clip_rows[$clip]}"; sleep 3
  fi
  # Half a minute into every fifth minute: the clip of minute 0 open, the search behind.
  if [ -n "$samples" ] && ((tick % 60 == 6)); then touch "$samples/dump"; fi
  restart_playback
  if ((tick % 2 == 1)); then
    entries=$((entries + 1))
    type_entry "$entries"
  fi
done
import -window root "$out/end.png"

/usr/bin/python3 - "$out/minutes.txt" <<'EOF' | tee -a "$out/driver.log"
import sys
rows = [[float(v) for v in l.split()] for l in open(sys.argv[1]) if not l.startswith('#')]
def slope(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    sxx = sum((x - mx) ** 2 for x, _ in points)
    return sum((x - mx) * (y - my) for x, y in points) / sxx * 60 if sxx else float('nan')
late = [r for r in rows if r[0] >= 5]
if len(late) < 2:
    sys.exit("logging-day: too short a run to fit")
first, last = late[0], late[-1]
for name, column, scale in (('RSS', 1, 1024), ('anonymous', 2, 1024), ('heap in use', 5, 1048576),
                            ('heap held', 6, 1048576)):
    print("%-12s minute %d -> %d: %6.1f -> %6.1f MB, fitted %6.1f MB/h" % (name, first[0], last[0],
          first[column] / scale, last[column] / scale, slope([(r[0], r[column] / scale) for r in late])))
print("threads %d..%d (last %d), files %d..%d (last %d), %d entries typed"
      % (min(r[3] for r in late), max(r[3] for r in late), last[3], min(r[4] for r in late),
         max(r[4] for r in late), last[4], last[7]))
EOF
# The client's own account of each playback run, and its warnings.
/usr/bin/python3 - "$out/run.out" <<'EOF' | tee -a "$out/driver.log"
import re, sys
runs = late = skipped = worst = 0
warnings = {}
for line in open(sys.argv[1], errors='replace'):
    m = re.search(r'playback ended: \d+ pictures shown, (\d+) late, (\d+) skipped, worst (\d+) ms late', line)
    if m:
        runs += 1
        late += int(m.group(1))
        skipped += int(m.group(2))
        worst = max(worst, int(m.group(3)))
    elif line.startswith('(W)'):
        text = re.sub(r'\d+', 'N', re.sub(r'^\(W\) \S+ \S+: ', '', line.strip()))[:90]
        warnings[text] = warnings.get(text, 0) + 1
print("playback runs %d: %d pictures late, %d skipped, worst %d ms late" % (runs, late, skipped, worst))
print("warnings %d; most often:" % sum(warnings.values()))
for text, n in sorted(warnings.items(), key=lambda item: -item[1])[:5]:
    print("  %5d  %s" % (n, text))
EOF
log "records in $out"
# A quit as the user quits; run.sh ends the site after the client.
xdotool key --window "$window" ctrl+q 2>/dev/null || true
for _ in $(seq 1 150); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
