#!/usr/bin/env bash
# Makes the sample pictures that tovload shows, with ImageMagick (and the
# WebP, HEIC and AVIF ones with cwebp and heif-enc), so that no picture has
# to be fetched from anywhere:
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

# Text on the picture where the machine has fonts for it (and ImageMagick
# can draw with its default font).
label() {
  if convert -list font 2>/dev/null | grep -q 'Font:' &&
    convert -size 10x10 xc: -annotate +0+5 x null: 2>/dev/null; then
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

# Today's formats under the names cameras and phones give them (TOV lists
# them under their 8.3 aliases: PHOTO~1.WEB, IMG_00~1.HEI, DUNES~1.AVI,
# SCAN~1.TIF). cwebp and heif-enc take a 24-bit PNG.
for tool in cwebp heif-enc; do
  command -v "$tool" >/dev/null || { echo "make_pictures.sh: $tool is needed (packages webp, libheif-examples)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A photograph as a browser saves it: lossy WebP.
photo 1024 768 "$work/photo.png"
cwebp -quiet -q 80 "$work/photo.png" -o "$out/PHOTO.WEBP"
# A photograph as a phone takes it: HEIC with a small thumbnail.
convert -size 1280x960 -seed 7 plasma:green-skyblue -blur 0x2 \
  -fill 'rgba(255,240,200,0.5)' -draw 'circle 900,300 900,200' "${text[@]}" "PNG24:$work/phone.png"
heif-enc -q 60 -t 320 -o "$out/IMG_0042.HEIC" "$work/phone.png" >/dev/null
# Sand under an evening sky, as AVIF.
convert -size 960x600 gradient:'#f7b267-#5b3a8e' \
  -fill '#d9a25f' -draw 'ellipse 300,600 500,180 180,360' -fill '#c08040' -draw 'ellipse 760,620 420,160 180,360' \
  "PNG24:$work/dunes.png"
heif-enc -A -q 60 -o "$out/DUNES.AVIF" "$work/dunes.png" >/dev/null
# A scanned page: shapes and lines on white, Deflate-compressed TIFF.
convert -size 850x1100 xc:'#fbfaf5' -fill none -stroke '#223' -strokewidth 3 \
  -draw 'rectangle 80,80 770,1020' -draw 'line 120,200 730,200' -draw 'line 120,260 600,260' \
  -fill '#c33' -stroke none -draw 'circle 425,600 425,420' -fill '#36c' -draw 'rectangle 150,850 700,950' \
  -compress zip "TIFF:$out/SCAN.TIFF"

ls -l "$out"
