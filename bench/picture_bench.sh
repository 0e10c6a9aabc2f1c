#!/usr/bin/env bash
# Picture benchmark: tovload on its own (decode, fit, colour choice, planes,
# and the presenter's drawing once it draws pictures) against chafa drawing
# the same file in 80 x 25 cells, side by side in one run, on photograph-like
# JPEGs of 2, 12 and 24 megapixels made for the run. Prints the median wall
# time of each, their ratio and each one's peak memory (/usr/bin/time).
#   bench/picture_bench.sh [ROUNDS]      (BUILD=dir picks the build, default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
rounds=${1:-7}
for tool in chafa /usr/bin/time convert; do
  command -v "$tool" >/dev/null || { echo "picture_bench.sh: $tool is needed" >&2; exit 1; }
done
if [ ! -x "$build/tovload" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" tovload >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Milliseconds and peak kilobytes of one run of a command, standard input
# a single key, output thrown away.
measure() {
  local start end
  start=$(date +%s%N)
  printf x | /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null 2>"$work/err" || {
    echo "picture_bench.sh: failed: $* ($(head -c 200 "$work/err"))" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(tail -n 1 "$work/mem")"
}

# The median of numbers, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

printf '%-6s %-11s %12s %10s %8s %14s %12s\n' size pixels tovload_ms chafa_ms ratio tovload_peakKB chafa_peakKB
for spec in "2:1732x1155" "12:4000x3000" "24:6000x4000"; do
  mp=${spec%%:*}
  dims=${spec#*:}
  picture="$work/photo$mp.jpg"
  "$top/sample/make_pictures.sh" --photo "${dims%x*}" "${dims#*x}" "$picture"
  : >"$work/t" && : >"$work/c"
  for ((i = 0; i < rounds; i++)); do
    measure "$build/tovload" "$picture" >>"$work/t"
    measure chafa -f symbols --size 80x25 "$picture" >>"$work/c"
  done
  t=$(cut -d' ' -f1 "$work/t" | median)
  c=$(cut -d' ' -f1 "$work/c" | median)
  tm=$(cut -d' ' -f2 "$work/t" | median)
  cm=$(cut -d' ' -f2 "$work/c" | median)
  ratio=$(awk -v a="$t" -v b="$c" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
  printf '%-6s %-11s %12s %10s %8s %14s %12s\n' "${mp}MP" "$dims" "$t" "$c" "$ratio" "$tm" "$cm"
done
echo "(median of $rounds rounds each; ratio = tovload / chafa; lower is faster)"
