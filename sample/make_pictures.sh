#!/usr/bin/env bash
# Makes the sample pictures that tovload shows, with ImageMagick, so that no
# picture has to be fetched from anywhere:
#   sample/make_pictures.sh              the small pictures in sample/files
#   sample/make_pictures.sh --large OUT  one photograph-like JPEG of 4000 x 3000 as OUT
#   sample/make_pictures.sh --photo WIDTH HEIGHT OUT   the same at another size
# The small ones are kept in the repository; the large ones are made where
# they are needed (benchmarks) and not kept.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
command -v convert >/dev/null || { echo "make_pictures.sh: ImageMagick's convert is needed" >&2; exit 1; }

# A photograph-like picture: fractal clouds with soft shapes over them, so
# that it has fine detail, smooth areas and many colours.
photo() {
  local width=$1 height=$2 out=$3
  local r=$((height / 6))
  convert -size "${width}x${height}" -seed 98 plasma:orange-navy \
    -fill 'rgba(255,255,255,0.35)' -draw "circle $((width / 3)),$((height / 2)) $((width / 3 + r)),$((height / 2))" \
    -fill 'rgba(0,80,40,0.45)' -draw "rectangle $((width * 3 / 5)),$((height / 5)) $((width * 9 / 10)),$((height * 4 / 5))" \
    -blur 0x1 -quality 90 "$out"
}

# Text on the picture where the machine has fonts for it.
label() {
  if convert -list font 2>/dev/null | grep -q 'Font:'; then
    printf '%s\n' -gravity south -pointsize 28 -fill white -stroke black -strokewidth 1 -annotate +0+20 "$1"
  fi
}

case "${1:-}" in
  --large) photo 4000 3000 "$2"; exit 0 ;;
  --photo) photo "$2" "$3" "$4"; exit 0 ;;
  "") ;;
  *) echo "usage: make_pictures.sh [--large OUT | --photo WIDTH HEIGHT OUT]" >&2; exit 2 ;;
esac

out="$top/sample/files"
mkdir -p "$out"
mapfile -t text < <(label "TOV sample")

# A photograph at 4:3, larger than the screen: fitted to 533 x 400.
photo 1024 768 "$out/PHOTO.JPG"

# Colours blended between the four corners: many colours, smooth steps.
convert -size 640x400 xc: -sparse-color Bilinear '0,0 red 639,0 yellow 0,399 blue 639,399 white' \
  "${text[@]}" -depth 8 "$out/GRADIENT.PNG"

# Shapes in flat colours, as a GIF of 256 colours at most.
convert -size 640x400 xc:'#224' \
  -fill '#e33' -draw 'circle 160,200 160,80' \
  -fill '#3c3' -draw 'rectangle 300,60 600,180' \
  -fill '#fd2' -draw 'polygon 320,360 460,220 600,360' \
  -fill '#39f' -draw 'roundrectangle 40,300 250,380 20,20' \
  "${text[@]}" "$out/SHAPES.GIF"

# A tall picture (portrait): fitted to 200 x 400 between black bands.
convert -size 300x600 gradient:'#fc6-#036' \
  -fill '#fff' -draw 'circle 150,150 150,90' \
  -fill '#c30' -draw 'rectangle 40,400 260,560' "$out/TALL.PNG"

# A wide picture (panorama): fitted to 640 x 160 between black bands.
photo 1600 400 "$out/WIDE.JPG"

# A bitmap of 24 bits a pixel with stripes and a checker, and one of 8.
convert -size 320x200 pattern:checkerboard -scale 200% -fill '#0a6' -colorize 40 \
  -fill '#f0f' -draw 'rectangle 0,0 639,40' -resize 240x160\! -type TrueColor "BMP3:$out/CHECKER.BMP"
convert "$out/SHAPES.GIF" -resize 320x200 -colors 16 -type Palette "BMP3:$out/SMALL.BMP"

ls -l "$out"
