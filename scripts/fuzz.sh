#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets (fuzz/) with clang into build-fuzz/ (or
# $TACTIKO_FUZZ_BUILD_DIR) and runs each one for SECONDS (default 600):
#   scripts/fuzz.sh [SECONDS] [TARGET...]     targets: archive pcx ini textai tdf
# The corpus grows in build-fuzz/fuzz-work/corpus/TARGET across runs. Every
# input that crashes a target, trips a sanitizer, times out or runs out of
# memory is copied to tests/data/fuzz/TARGET/, where tst_fuzzregressions
# replays it; the script then fails. A summary per target is printed and kept
# in build-fuzz/fuzz-work/summary-TARGET.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(archive pcx ini textai tdf)

scripts/deps.sh
packages=(clang libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

dir=${TACTIKO_FUZZ_BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTACTIKO_FUZZ=ON \
  -DBUILD_TESTING=OFF -DTACTIKO_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" --parallel "${TACTIKO_FUZZ_BUILD_JOBS:-$(nproc)}" \
  --target fuzz_makeseeds "${targets[@]/#/fuzz_}"

work=$root/$dir/fuzz-work
rm -rf "$work/seeds"
"$dir/fuzz/fuzz_makeseeds" "$work/seeds"
mkdir -p "$work/seeds/textai"
for f in tests/data/aiscript/*/expected.txt; do
  cp "$f" "$work/seeds/textai/$(basename "$(dirname "$f")").txt"
done

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# Longest input per target: the two-chunk archive seeds are about 40 KB.
declare -A max_len=([archive]=65536 [pcx]=16384 [ini]=8192 [textai]=8192 [tdf]=16384)
found=0
for t in "${targets[@]}"; do
  corpus=$work/corpus/$t
  crashes=$work/crashes/$t
  regressions=$root/tests/data/fuzz/$t
  mkdir -p "$corpus" "$crashes" "$regressions" "$work/tmp/$t" "$work/seeds/$t"
  log=$work/log-$t.txt
  : >"$log"
  execs=0
  runs=0
  start=$(date +%s)
  # libFuzzer stops at the first finding; go on with the rest of the time.
  while :; do
    left=$((seconds - ($(date +%s) - start)))
    [ "$left" -gt 5 ] || break
    runs=$((runs + 1))
    status=0
    TMPDIR=$work/tmp/$t nice "$dir/fuzz/fuzz_$t" -max_total_time="$left" -max_len="${max_len[$t]}" \
      -timeout=20 -rss_limit_mb=1024 -malloc_limit_mb=128 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "$work/seeds/$t" "$regressions" >"$log.run" 2>&1 || status=$?
    cat "$log.run" >>"$log"
    # A run cut short by a finding prints no totals; count its last progress line.
    n=$(grep -o -e 'stat::number_of_executed_units: [0-9]*' -e '^#[0-9]*' "$log.run" | tail -1 | grep -o '[0-9]*$' || true)
    execs=$((execs + ${n:-0}))
    rm -f "$log.run"
    [ "$status" -ne 0 ] || break
    [ "$runs" -lt 30 ] || break
  done
  for f in "$crashes"/*; do
    [ -f "$f" ] || continue
    cp "$f" "$regressions/$(basename "$f")"
    found=$((found + 1))
  done
  rm -f "$crashes"/*
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || echo 0)
  summary="$t: $(($(date +%s) - start)) s, $execs inputs run, $cov coverage edges,"
  summary+=" $(ls "$corpus" | wc -l) corpus files, $(ls "$regressions" | wc -l) inputs in tests/data/fuzz/$t"
  echo "$summary" | tee "$work/summary-$t.txt"
done
[ "$found" -eq 0 ] || { echo "fuzzing found $found inputs; see tests/data/fuzz/" >&2; exit 1; }
