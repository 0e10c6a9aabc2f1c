#!/usr/bin/env bash
# Colour quality of tovload's 16 colours: how far the picture as shown
# (tovload -o) is from the picture fitted into 640 x 400 in full colour, on
# a blurred-error measure: both screens blurred alike (Gaussian, sigma 1
# pixel, as the eye takes in a dither pattern) and compared as the RMS
# difference in 8-bit steps. Lower is closer. The reference is the picture
# reduced by area averaging (ImageMagick's -scale) and centred on black as
# tovload fits it. Pictures: the sample pictures, a 4000 x 3000 photograph
# and a smooth two-colour ramp made for the run; then pictures of a few
# colours exact in 4096 (one of them a one-pixel checker of two neighbouring
# colours), for which the figure is the count of pixels not shown in their
# own colour.
#   bench/colour_quality.sh      (BUILD=dir picks the build, default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
for tool in convert compare identify; do
  command -v "$tool" >/dev/null || { echo "colour_quality.sh: ImageMagick's $tool is needed" >&2; exit 1; }
done
if [ ! -x "$build/tovload" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" tovload >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The fitted size of a width x height picture, as tovload fits it.
fitted() {
  awk -v w="$1" -v h="$2" 'BEGIN {
    if (w <= 640 && h <= 400) { print w "x" h; exit }
    if (w * 400 >= h * 640) { fw = 640; fh = int((h * 640 + int(w / 2)) / w) }
    else { fh = 400; fw = int((w * 400 + int(h / 2)) / h) }
    print fw "x" fh }'
}

# The blurred error of one picture.
blurred_error() {
  local picture=$1 size
  "$build/tovload" -o "$work/shown.png" "$picture"
  size=$(fitted $(identify -format '%w %h' "$picture[0]"))
  convert "$picture[0]" -colorspace sRGB -scale "$size!" -background black -gravity center -extent 640x400 \
    -blur 0x1 -depth 8 "$work/reference.png"
  convert "$work/shown.png" -blur 0x1 -depth 8 "$work/shown_blurred.png"
  compare -metric RMSE "$work/reference.png" "$work/shown_blurred.png" null: 2>&1 |
    sed 's/.*(\(.*\))/\1/' | awk '{ printf "%.2f", $1 * 255 }'
}

# Pixels not shown in their own colour (a picture of 640 x 400).
pixels_off() {
  "$build/tovload" -o "$work/shown.png" "$1"
  compare -metric AE "$1" "$work/shown.png" null: 2>&1 || true
}

"$top/sample/make_pictures.sh" --large "$work/large.jpg"
convert -size 640x400 gradient:'#1a3060-#f0c080' "$work/ramp.png"
printf '%-28s %14s\n' picture blurred_error
for picture in "$top"/sample/files/*.* "$work/large.jpg" "$work/ramp.png"; do
  printf '%-28s %14s\n' "$(basename "$picture")" "$(blurred_error "$picture")"
done

convert -size 640x400 xc:'#336699' -fill '#cc8822' -draw 'rectangle 100,100 400,300' "$work/two.png"
convert -size 2x2 xc:'#888888' -fill '#999999' -draw 'point 0,0 point 1,1' -write mpr:tile +delete \
  -size 640x400 tile:mpr:tile "$work/checker.png"
convert -size 640x400 xc:'#112233' \
  -fill '#ffeedd' -draw 'rectangle 20,20 300,200' -fill '#ee0000' -draw 'rectangle 340,20 620,200' \
  -fill '#00aa44' -draw 'rectangle 20,220 300,380' -fill '#5555ff' -draw 'rectangle 340,220 620,380' \
  -fill '#ffff00' -draw 'point 320,210' "$work/six.png"
printf '\n%-28s %14s\n' 'picture (exact colours)' pixels_off
for picture in two checker six; do
  printf '%-28s %14s\n' "$picture.png" "$(pixels_off "$work/$picture.png")"
done
