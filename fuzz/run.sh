#!/usr/bin/env bash
# Builds the fuzz targets (clang, ASan+UBSan, libFuzzer) when needed, replays
# the kept regression inputs, then fuzzes every target for a bounded time.
#
#   fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]      (default 60, all targets)
#
# Environment: FUZZ_BUILD (build directory, default build-fuzz), FUZZ_JOBS
# (targets fuzzed at once, default 2). Exits non-zero on any crash, leak,
# time-out or broken property, in fuzzing or in replaying
# fuzz/regressions/<target>/; the failing input lands in
# $FUZZ_BUILD/fuzz/artifacts/<target>/. Inputs under fuzz/pending/<target>/
# belong to faults not fixed yet and are only reported.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
(($#)) && shift
build=${FUZZ_BUILD:-$root/build-fuzz}
jobs=${FUZZ_JOBS:-2}
targets=(flags jsonpath display config trace_mask template)
(($#)) && targets=("$@")

# Longest input per target: long enough for a real command line, answer or
# file, short enough to keep the executions per second high.
max_len() {
  case $1 in
    flags) echo 512 ;;
    jsonpath) echo 1024 ;;
    display) echo 8192 ;;
    config) echo 4096 ;;
    trace_mask) echo 4096 ;;
    template) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

mkdir -p "$build"
if [[ ! -f $build/build.ninja ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DVPN_FUZZ=ON -DVPN_TESTS=OFF \
    -DVPN_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/fuzz-configure.log" 2>&1 ||
    { cat "$build/fuzz-configure.log"; exit 1; }
fi
ninja -C "$build" -j"$(nproc)" fuzzers >"$build/fuzz-build.log" 2>&1 || { tail -n 60 "$build/fuzz-build.log"; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
out=$build/fuzz
mkdir -p "$out/logs"

failed=0

# Every kept crash input must now run clean.
for t in "${targets[@]}"; do
  dir=$root/fuzz/regressions/$t
  [[ -d $dir ]] || continue
  mapfile -t inputs < <(find "$dir" -type f | sort)
  ((${#inputs[@]})) || continue
  # The subshell keeps the shell's own "Aborted" notice out of the output.
  if ("$out/fuzz_$t" -timeout=20 "${inputs[@]}"; exit $?) >"$out/logs/$t.replay.log" 2>&1; then
    echo "replay $t: ${#inputs[@]} regression input(s) ok"
  else
    echo "replay $t: FAILED (see $out/logs/$t.replay.log)"
    tail -n 30 "$out/logs/$t.replay.log"
    failed=1
  fi
done

# Inputs of faults whose fix is still open: reported, not failing the run.
for t in "${targets[@]}"; do
  dir=$root/fuzz/pending/$t
  [[ -d $dir ]] || continue
  while IFS= read -r input; do
    if ("$out/fuzz_$t" -timeout=20 "$input"; exit $?) >"$out/logs/$t.pending.log" 2>&1; then
      echo "pending $t: $(basename "$input") now passes; move it to fuzz/regressions/$t/"
    else
      echo "pending $t: $(basename "$input") still fails (known, not counted)"
    fi
  done < <(find "$dir" -type f | sort)
done

fuzz_one() {
  local t=$1 work=$out/corpus/$1 artifacts=$out/artifacts/$1/
  rm -rf "$artifacts"
  mkdir -p "$work" "$artifacts"
  local status=0
  "$out/fuzz_$t" -max_total_time="$seconds" -max_len="$(max_len "$t")" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$artifacts" "$work" "$root/fuzz/corpus/$t" \
    >"$out/logs/$t.log" 2>&1 || status=$?
  echo "$status" >"$out/logs/$t.rc"
}

# Up to $jobs targets at a time.
for t in "${targets[@]}"; do
  rm -f "$out/logs/$t.rc"
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  fuzz_one "$t" &
done
wait

printf '\n%-12s %12s %8s  %s\n' target executions exec/s result
for t in "${targets[@]}"; do
  status=$(cat "$out/logs/$t.rc" 2>/dev/null || echo missing)
  log=$out/logs/$t.log
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
  if [[ $status == 0 ]]; then
    result=ok
  else
    result="FAILED (exit $status, log $log)"
    failed=1
  fi
  printf '%-12s %12s %8s  %s\n' "$t" "${execs:-?}" "${speed:-?}" "$result"
done

for t in "${targets[@]}"; do
  log=$out/logs/$t.log
  if grep -qE '^(==[0-9]+==ERROR|SUMMARY: |fuzz property violated|.*runtime error:)' "$log"; then
    echo
    echo "---- $t ----"
    grep -E -A40 '(==[0-9]+==ERROR|fuzz property violated|runtime error:|ALARM: working on the last Unit)' "$log" | head -n 60
    ls "$out/artifacts/$t/" 2>/dev/null | sed "s|^|artifact: $out/artifacts/$t/|"
  fi
done
exit "$failed"
