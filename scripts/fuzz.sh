#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into build-fuzz/ and runs each one.
# A target first runs every input of its seed corpus, fuzz/corpus/<target>/
# (small valid inputs, and every crash input fixed so far as a regression), then
# fuzzes from there: with KELM_FUZZ_RUNS set (CI sets it), that many inputs from
# a fixed seed, so that a run can be repeated and can serve as a gate; else for
# KELM_FUZZ_SECONDS (default 20) seconds. A finding (a crash, a sanitizer
# report, a leak, a time-out, the memory limit) fails the script, with its input
# shown and kept in build-fuzz/ for the reproduction command it prints.
# KELM_FUZZ_STRICT=0 reports findings without failing (for exploring by hand).
# Inputs grow to the largest seed of a target's corpus (at least 4 KB); a run
# that must try larger ones (a file nested deeper than any seed) sets
# KELM_FUZZ_MAX_LEN, in bytes (1048576 for 1 MB), and may try inputs of up to
# that size from its start. KELM_FUZZ_TARGETS, a list of
# target names, runs those alone.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KELM_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${KELM_FUZZ_SECONDS:-20}
jobs=${KELM_JOBS:-$(nproc)}
. "$root/scripts/ccache-env.sh"
if ! ls "$root"/fuzz/fuzz_*.cpp >/dev/null 2>&1; then
  echo "fuzz: no targets"
  exit 0
fi
# Line tables are enough for the sanitizers' reports; -O1 compiles faster than
# -O2 and keeps the reports close to the source.
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only -DNDEBUG" \
  -DKELM_BUILD_FUZZ=ON -DKELM_BUILD_TESTS=OFF -DKELM_BUILD_BENCH=OFF
# shellcheck disable=SC2086 # a list of names
cmake --build "$build" -j "$jobs" --target ${KELM_FUZZ_TARGETS:-fuzz_all}
failed=0
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name=$(basename "$target")
  if [ -n "${KELM_FUZZ_TARGETS:-}" ] && [[ " $KELM_FUZZ_TARGETS " != *" $name "* ]]; then
    continue
  fi
  seeds="$root/fuzz/corpus/$name"
  # New inputs go to the build folder, never into the seed corpus.
  corpus="$build/corpus/$name"
  limit=(-max_total_time="$seconds")
  if [ -n "${KELM_FUZZ_RUNS:-}" ]; then
    rm -rf "$corpus"
    limit=(-runs="$KELM_FUZZ_RUNS" -seed=1)
  fi
  if [ -n "${KELM_FUZZ_MAX_LEN:-}" ]; then
    # libFuzzer's length control lets inputs outgrow the largest seed only
    # slowly: in a run of minutes they stay near it whatever max_len says.
    limit+=(-max_len="$KELM_FUZZ_MAX_LEN" -len_control=0)
  fi
  mkdir -p "$corpus"
  rm -f "$build/$name"-{crash,leak,timeout,oom,slow-unit}-*
  if LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" QT_HASH_SEED=0 QT_QPA_PLATFORM=offscreen "$target" "${limit[@]}" -rss_limit_mb=2048 -timeout=10 \
      -artifact_prefix="$build/$name-" -print_final_stats=1 "$corpus" "$seeds" >"$build/$name.log" 2>&1; then
    echo "fuzz: $name ${limit[*]}: $(grep -m1 -o 'DONE.*' "$build/$name.log" || echo done)"
    continue
  fi
  failed=1
  echo "fuzz: $name FAILED"
  tail -n 40 "$build/$name.log"
  for input in "$build/$name"-{crash,leak,timeout,oom,slow-unit}-*; do
    [ -f "$input" ] || continue
    echo "fuzz: $name: input $input ($(stat -c %s "$input") bytes), base64:"
    head -c 4096 "$input" | base64
    echo "fuzz: reproduce with: $target $input"
    echo "fuzz: once fixed, keep it as a regression: cp $input $seeds/"
  done
done
if [ "$failed" != 0 ]; then
  echo "fuzz: FINDINGS above"
  [ "${KELM_FUZZ_STRICT:-1}" = 1 ] || exit 0
fi
exit $failed
