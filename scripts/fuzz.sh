#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one
# for KELM_FUZZ_SECONDS (default 20) seconds. With KELM_FUZZ_RUNS set, each
# target instead runs that many inputs from a fixed seed and an empty corpus, so
# a run can be nearly repeated (CI does this; threads inside a target can still
# vary it). A finding fails the script only with KELM_FUZZ_STRICT=1 (the default
# outside CI); in CI it is reported with its input, and the tests decide the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELM_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${KELM_FUZZ_SECONDS:-20}
jobs=${KELM_JOBS:-$(nproc)}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
if ! ls "$root"/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "fuzz: no targets"
  exit 0
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELM_BUILD_FUZZ=ON -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF -DKELM_PCH=OFF
cmake --build "$build" -j "$jobs" --target fuzz_all
failed=0
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$build/corpus/$name"
  limit=(-max_total_time="$seconds")
  if [ -n "${KELM_FUZZ_RUNS:-}" ]; then
    rm -rf "$corpus"
    limit=(-runs="$KELM_FUZZ_RUNS" -seed=1)
  fi
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/corpus/$name" ] && seeds=("$root/fuzz/corpus/$name")
  echo "fuzz: $name ${limit[*]}"
  if ! QT_HASH_SEED=0 QT_QPA_PLATFORM=offscreen "$target" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$build/$name-" \
      -print_final_stats=0 "$corpus" "${seeds[@]}" >"$build/$name.log" 2>&1; then
    echo "fuzz: $name FAILED"; tail -n 40 "$build/$name.log"; failed=1
  fi
done
if [ "$failed" != 0 ]; then
  echo "fuzz: FINDINGS above; inputs in $build/fuzz_*-crash-*"
  [ "${KELM_FUZZ_STRICT:-$([ -n "${CI:-}" ] && echo 0 || echo 1)}" = 1 ] || exit 0
fi
exit $failed
