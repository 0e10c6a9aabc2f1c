#!/usr/bin/env bash
# Block symbols benchmark: the symbols method's cells from the presenter's
# encoder beside chafa's canvas configured as the presenter once used it,
# for the sample pictures, a 4000 x 3000 photograph and two ramps made for
# the run. For each picture: the RMS error in 8-bit steps of the cells as a
# terminal draws them (each cell its glyph's shape in its two colours)
# against the shown 640 x 400 pixels, ours and chafa's; the cells chafa
# draws nearer than ours (chafa<us); and the median milliseconds to work out every
# cell, ours and chafa's, on all processors and under taskset on 1 and 2.
#   bench/symbols_bench.sh [ROUNDS]      (BUILD=dir picks the build, default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
rounds=${1:-9}
for tool in convert taskset; do
  command -v "$tool" >/dev/null || { echo "symbols_bench.sh: $tool is needed" >&2; exit 1; }
done
if [ ! -x "$build/symbols_bench" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" symbols_bench >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$top/sample/make_pictures.sh" --large "$work/large.jpg"
convert -size 640x400 gradient:'#1a3060-#f0c080' "$work/ramp.png"
convert -size 400x640 gradient: -rotate 90 -colorspace HSL -channel R -fx 'i / w' -channel G -fx 0.8 \
  -channel B -fx 'j / h' +channel -colorspace sRGB "$work/hues.png"

# symbols_bench's line for a picture: error ours, chafa's; ms ours, chafa's;
# cells chafa draws nearer; chafa's cells not drawn.
printf '%-14s %-25s | %-17s | %-17s | %-17s\n' "" "rms error" "all processors" "1 processor" \
  "2 processors"
printf '%-14s %7s %7s %9s | %8s %8s | %8s %8s | %8s %8s\n' picture ours chafa "chafa<us" ours_ms \
  chafa_ms ours_ms chafa_ms ours_ms chafa_ms
for picture in "$top"/sample/files/*.* "$work/large.jpg" "$work/ramp.png" "$work/hues.png"; do
  read -r error chafa_error ms chafa_ms nearer unknown < <("$build/symbols_bench" "$picture" "$rounds")
  read -r _ _ ms1 chafa_ms1 _ _ < <(taskset -c 0 "$build/symbols_bench" "$picture" "$rounds")
  read -r _ _ ms2 chafa_ms2 _ _ < <(taskset -c 0,1 "$build/symbols_bench" "$picture" "$rounds")
  [ "$unknown" = 0 ] || nearer="$nearer ($unknown not drawn)"
  printf '%-14s %7.2f %7.2f %9s | %8.2f %8.2f | %8.2f %8.2f | %8.2f %8.2f\n' "$(basename "$picture")" \
    "$error" "$chafa_error" "$nearer" "$ms" "$chafa_ms" "$ms1" "$chafa_ms1" "$ms2" "$chafa_ms2"
done
