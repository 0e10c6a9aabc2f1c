#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (build-fuzz) and runs each of
# them, all at once, for a bounded time on its seed corpus. Fails when any
# target finds an input that crashes, trips a sanitizer, times out or breaks
# a property; the input is kept under build-fuzz/findings/<target>/.
# Prints per target the seconds run and the executions done.
#
#   tools/fuzz.sh [SECONDS]      seconds per target (default 60, or
#                                TOV_FUZZ_SECONDS); targets run in parallel
#   TOV_FUZZ_BUILD=dir           build directory (default build-fuzz)
#   TOV_FUZZ_TARGETS="a b"       only these targets
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${TOV_FUZZ_SECONDS:-60}}
build=${TOV_FUZZ_BUILD:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTOV_FUZZ=ON -DTOV_SANITIZE=ON -DTOV_WERROR=ON >/dev/null
ninja -C "$build" fuzzers >/dev/null

targets=${TOV_FUZZ_TARGETS:-$(cd fuzz/corpus && ls)}
work="$build/fuzz-runs"
findings="$build/findings"
rm -rf "$work"
mkdir -p "$work" "$findings"

# At most nproc targets at a time.
jobs=$(nproc)
running=0
for target in $targets; do
  mkdir -p "$work/$target/corpus" "$findings/$target"
  (
    start=$(date +%s.%N)
    set +e
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$findings/$target/" \
      "$work/$target/corpus" "fuzz/corpus/$target" >"$work/$target/log" 2>&1
    echo $? >"$work/$target/rc"
    end=$(date +%s.%N)
    echo "$start $end" >"$work/$target/time"
  ) &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

status=0
printf '%-20s %8s %12s %10s  %s\n' target seconds executions exec/s result
for target in $targets; do
  log="$work/$target/log"
  rc=$(cat "$work/$target/rc")
  read -r start end <"$work/$target/time"
  secs=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.0f", e - s }')
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  if [ "$rc" = 0 ]; then
    result=clean
  else
    result="FOUND (exit $rc): $(ls "$findings/$target" | head -1)"
    status=1
  fi
  printf '%-20s %8s %12s %10s  %s\n' "$target" "$secs" "${execs:-?}" "${rate:-?}" "$result"
done
if [ "$status" != 0 ]; then
  for target in $targets; do
    if [ "$(cat "$work/$target/rc")" != 0 ]; then
      echo "--- $target"
      grep -E 'property failed|ERROR:|SUMMARY:|runtime error|Test unit written' "$work/$target/log" | head -20
    fi
  done
fi
exit $status
