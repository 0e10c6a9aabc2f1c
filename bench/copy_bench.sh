#!/bin/sh
# Compares the system's file copy with cp on one large file: generates the
# file in a temporary directory beside the build, copies it several times
# with each (alternating which goes first), and prints the median ratio of
# the times. The system's copy flushes its target to disk, so cp is timed
# both alone and followed by a flush of its target (sync FILE).
#
# Usage: bench/copy_bench.sh [BUILD_DIR] [SIZE_MB] [ROUNDS]
set -eu

build=${1:-build}
size_mb=${2:-256}
rounds=${3:-5}

program="$build/copy_bench"
if [ ! -x "$program" ]; then
  echo "copy_bench.sh: $program not found; build it with: ninja -C $build copy_bench" >&2
  exit 1
fi

work=$(mktemp -d "$(cd "$build" && pwd)/copy-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM HUP

head -c "$((size_mb * 1024 * 1024))" /dev/urandom > "$work/source.bin"
sync "$work/source.bin"

# Nanoseconds since the epoch.
now() { date +%s%N; }

# Runs one copy of the given kind to a fresh target and prints its time in ns.
timed_copy() {
  rm -f "$work/target.bin"
  sync -f "$work"
  start=$(now)
  case $1 in
    tov) "$program" "$work/source.bin" "$work/target.bin" > /dev/null < /dev/null ;;
    cp) cp "$work/source.bin" "$work/target.bin" ;;
    cp_sync) cp "$work/source.bin" "$work/target.bin" && sync "$work/target.bin" ;;
  esac
  end=$(now)
  cmp -s "$work/source.bin" "$work/target.bin" || { echo "copy_bench.sh: $1 copy differs" >&2; exit 1; }
  echo $((end - start))
}

results="$work/results.txt"
: > "$results"
i=1
while [ "$i" -le "$rounds" ]; do
  if [ $((i % 2)) -eq 1 ]; then
    t_tov=$(timed_copy tov); t_cp=$(timed_copy cp); t_cps=$(timed_copy cp_sync)
  else
    t_cps=$(timed_copy cp_sync); t_cp=$(timed_copy cp); t_tov=$(timed_copy tov)
  fi
  echo "$t_tov $t_cp $t_cps" >> "$results"
  printf 'round %d: fl_copy %.3f s, cp %.3f s, cp+sync %.3f s\n' "$i" \
    "$(echo "$t_tov" | awk '{print $1/1e9}')" "$(echo "$t_cp" | awk '{print $1/1e9}')" \
    "$(echo "$t_cps" | awk '{print $1/1e9}')"
  i=$((i + 1))
done

# Median of one column of numbers read from standard input.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

ratio_cp=$(awk '{print $1 / $2}' "$results" | median)
ratio_cps=$(awk '{print $1 / $3}' "$results" | median)
echo "file: ${size_mb} MB, rounds: $rounds"
echo "median ratio fl_copy / cp:      $ratio_cp"
echo "median ratio fl_copy / cp+sync: $ratio_cps"
