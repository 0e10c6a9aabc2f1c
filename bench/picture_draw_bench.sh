#!/usr/bin/env bash
# Drawing benchmark: the presenter's drawing of a picture that tovload left
# in graphics memory, for each picture method (symbols, sixel, kitty), side
# by side with chafa drawing the same 640 x 400 pixels in 80 x 25 cells in
# the same format. The presenter's figures come from picture_draw_bench
# (frames built in memory); chafa's are whole runs of the chafa program
# writing to a file, so they include its start and the reading of the file.
#   bench/picture_draw_bench.sh [ROUNDS] [PICTURE]   (BUILD=dir picks the build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
rounds=${1:-9}
picture=${2:-$top/sample/files/PHOTO.JPG}
for tool in chafa convert; do
  command -v "$tool" >/dev/null || { echo "picture_draw_bench.sh: $tool is needed" >&2; exit 1; }
done
if [ ! -x "$build/picture_draw_bench" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" picture_draw_bench >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "presenter (picture: $picture, median of $rounds rounds)"
"$build/picture_draw_bench" "$picture" "$rounds" "$work/shown.ppm"
convert "$work/shown.ppm" "$work/shown.png"

# The median of numbers, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo
echo "chafa on the same 640 x 400 pixels, 80 x 25 cells, to a file"
printf '%-8s %10s %10s\n' format median_ms bytes
for format in symbols sixels kitty; do
  : >"$work/times"
  for ((i = 0; i < rounds; i++)); do
    start=$(date +%s%N)
    chafa -f "$format" -c full --symbols block+space --size 80x25 "$work/shown.png" >"$work/out"
    end=$(date +%s%N)
    echo "$(((end - start) / 1000))" >>"$work/times"
  done
  us=$(median <"$work/times")
  printf '%-8s %10s %10s\n' "$format" "$(awk -v u="$us" 'BEGIN { printf "%.2f", u / 1000 }')" \
    "$(wc -c <"$work/out")"
done
