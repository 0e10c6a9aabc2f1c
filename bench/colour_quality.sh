#!/usr/bin/env bash
# Colour quality of tovload's pictures beside its peers', in one run: how
# far each picture as shown is from the photograph, on a blurred-error
# measure: both blurred alike (Gaussian, sigma 1 pixel, as the eye takes in
# a dither pattern) and compared as the RMS difference in 8-bit steps.
# Lower is nearer. The reference is the photograph reduced by area
# averaging (ImageMagick's -scale) to the size of the picture it is set
# against, so each program's picture is measured at its own size and
# place: tovload's is the fitted rectangle of its 640 x 400 screen, the
# peers' are what they draw for a screen of 80 x 25 cells of 8 x 16 pixels
# (chafa on a pseudo-terminal of that size; img2sixel and ImageMagick told
# the fitted size).
#
# Photographs: real camera photographs from Debian's mate-backgrounds
# (Canon, Minolta and Sony cameras' files) where it is installed, and a
# 4000 x 3000 photograph-like JPEG made for the run (the 12 MP JPEG of
# bench/time_to_picture.py), on which the sixel bytes are compared too.
#   Full colour: tovload --full as a sixel terminal gets it (256 registers,
#   the image full_colour_bench decodes from the presenter's sixel, as a
#   terminal paints it) and as kitty gets it (tovload --full -o), beside
#   img2sixel (256 colours), chafa's sixel and ImageMagick's 256 colours
#   with Floyd-Steinberg; with the bytes of each sixel image.
#   16 colours: tovload (tovload -o) beside ImageMagick's 16 colours with
#   Floyd-Steinberg (convert PHOTO -resize 640x400 -dither FloydSteinberg
#   -colors 16), the same palette put on the machine's 4-bit levels and
#   dithered by ImageMagick, img2sixel -p 16 and chafa -c 16.
# Then the sample pictures and a smooth ramp in 16 colours, and pictures
# of a few colours exact in 4096 (one of them a one-pixel checker of two
# neighbouring colours), for which the figure is the count of pixels not
# shown in their own colour.
#   bench/colour_quality.sh      (BUILD=dir picks the build, default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
for tool in convert compare identify img2sixel chafa python3; do
  command -v "$tool" >/dev/null || { echo "colour_quality.sh: $tool is needed (tools/install-deps.sh)" >&2; exit 1; }
done
if [ ! -x "$build/tovload" ] || [ ! -x "$build/full_colour_bench" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" tovload full_colour_bench >/dev/null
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

# The blurred error of picture (an image of the photograph's own area, at
# any size) against the photograph at that size.
error_of() {
  local photo=$1 picture=$2 size
  size=$(identify -format '%wx%h' "$picture")
  convert "$photo[0]" -colorspace sRGB -scale "$size!" -blur 0x1 -depth 8 "$work/reference.png"
  convert "$picture" -blur 0x1 -depth 8 "$work/blurred.png"
  # compare exits 1 when the pictures differ, as they do.
  { compare -metric RMSE "$work/reference.png" "$work/blurred.png" null: 2>&1 || true; } |
    sed 's/.*(\(.*\))/\1/' | awk '{ printf "%.2f", $1 * 255 }'
}

# A 640 x 400 screen cut to the fitted rectangle of photo, centred.
cut_to_picture() {
  local screen=$1 photo=$2 out=$3 size w h
  size=$(fitted $(identify -format '%w %h' "$photo[0]"))
  w=${size%x*} h=${size#*x}
  convert "$screen" -crop "${w}x${h}+$(((640 - w) / 2))+$(((400 - h) / 2))" +repage "$out"
}

# Runs a program on a pseudo-terminal of 80 x 25 cells of 8 x 16 pixels and
# writes the first sixel image it prints (DCS to ST) to a file.
sixel_on_terminal() {
  local out=$1
  shift
  python3 - "$out" "$@" <<'EOF'
import fcntl, os, pty, select, struct, sys, termios
out, argv = sys.argv[1], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 640, 400))
    os.execvp(argv[0], argv)
data = b""
while True:
    ready, _, _ = select.select([fd], [], [], 30)
    if not ready:
        break
    try:
        chunk = os.read(fd, 1 << 16)
    except OSError:
        break
    if not chunk:
        break
    data += chunk
os.waitpid(pid, 0)
start = data.find(b"\x1bP")
end = data.find(b"\x1b\\", start)
open(out, "wb").write(data[start:end + 2] if start >= 0 and end > start else b"")
EOF
}

# A sixel file's size in bytes, and the file painted as an image.
bytes_of() { stat -c %s "$1"; }
painted() { convert "sixel:$1" "$2"; }

# The palette of an image of at most 16 colours put on 4-bit levels, as an
# image of one pixel per colour.
on_levels() {
  local colours
  colours=$(convert "$1" -unique-colors -depth 8 txt:- | tail -n +2 |
    sed 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/' |
    awk '{ printf "xc:rgb(%d,%d,%d) ", int($1 / 17 + 0.5) * 17, int($2 / 17 + 0.5) * 17, int($3 / 17 + 0.5) * 17 }')
  # shellcheck disable=SC2086
  convert $colours +append "$2"
}

photos=()
for name in nature/Storm nature/Blinds nature/Dune nature/Wood abstract/Elephants_5640x3172; do
  [ -f "/usr/share/backgrounds/mate/$name.jpg" ] && photos+=("/usr/share/backgrounds/mate/$name.jpg")
done
if [ ${#photos[@]} -eq 0 ]; then
  echo "(mate-backgrounds is not installed: photograph-like pictures made for the run only)"
fi
"$top/sample/make_pictures.sh" --large "$work/j12.jpg"
photos+=("$work/j12.jpg")

echo "## Full colour: tovload --full and the peers (blurred error; bytes of each sixel image)"
echo
echo "| photograph | fitted | tovload --full sixel | bytes | img2sixel | bytes | chafa sixel | bytes | tovload --full -o (kitty) | ImageMagick 256 |"
echo "|---|---|---|---|---|---|---|---|---|---|"
full_rows=()
for photo in "${photos[@]}"; do
  size=$(fitted $(identify -format '%w %h' "$photo[0]"))
  w=${size%x*} h=${size#*x}
  "$build/full_colour_bench" "$photo" 1 8 16 "$work/full_sixel.ppm" >"$work/full.txt"
  full_bytes=$(awk '/sixel: encoding/ { print $NF }' "$work/full.txt")
  cut_to_picture "$work/full_sixel.ppm" "$photo" "$work/full_sixel.png"
  "$build/tovload" --full -o "$work/full.png" "$photo"
  cut_to_picture "$work/full.png" "$photo" "$work/full_cut.png"
  img2sixel -w "$w" -h "$h" "$photo" >"$work/img2sixel.six"
  painted "$work/img2sixel.six" "$work/img2sixel.png"
  sixel_on_terminal "$work/chafa.six" chafa -f sixel --size 80x25 "$photo"
  painted "$work/chafa.six" "$work/chafa.png"
  convert "$photo" -resize 640x400 -dither FloydSteinberg -colors 256 "$work/im256.png"
  ours=$(error_of "$photo" "$work/full_sixel.png")
  theirs=$(error_of "$photo" "$work/img2sixel.png")
  chafa_bytes=$(bytes_of "$work/chafa.six")
  printf '| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' "$(basename "$photo")" "$size" "$ours" "$full_bytes" \
    "$theirs" "$(bytes_of "$work/img2sixel.six")" "$(error_of "$photo" "$work/chafa.png")" "$chafa_bytes" \
    "$(error_of "$photo" "$work/full_cut.png")" "$(error_of "$photo" "$work/im256.png")"
  full_rows+=("$(basename "$photo") $ours $theirs $full_bytes $chafa_bytes")
done

echo
echo "## 16 colours: tovload and the peers (blurred error)"
echo
echo "| photograph | tovload | ImageMagick 16 | ImageMagick 16 on 4-bit levels | img2sixel -p 16 | chafa -c 16 |"
echo "|---|---|---|---|---|---|"
sixteen_rows=()
for photo in "${photos[@]}"; do
  size=$(fitted $(identify -format '%w %h' "$photo[0]"))
  w=${size%x*} h=${size#*x}
  "$build/tovload" -o "$work/t16.png" "$photo"
  cut_to_picture "$work/t16.png" "$photo" "$work/t16_cut.png"
  convert "$photo" -resize 640x400 -dither FloydSteinberg -colors 16 "$work/im16.png"
  on_levels "$work/im16.png" "$work/im16_levels.png"
  convert "$photo" -resize 640x400 -dither FloydSteinberg -remap "$work/im16_levels.png" "$work/im16_on_levels.png"
  img2sixel -p 16 -w "$w" -h "$h" "$photo" >"$work/img2sixel16.six"
  painted "$work/img2sixel16.six" "$work/img2sixel16.png"
  sixel_on_terminal "$work/chafa16.six" chafa -f sixel -c 16 --size 80x25 "$photo"
  painted "$work/chafa16.six" "$work/chafa16.png"
  ours=$(error_of "$photo" "$work/t16_cut.png")
  theirs=$(error_of "$photo" "$work/im16.png")
  printf '| %s | %s | %s | %s | %s | %s |\n' "$(basename "$photo")" "$ours" "$theirs" \
    "$(error_of "$photo" "$work/im16_on_levels.png")" "$(error_of "$photo" "$work/img2sixel16.png")" \
    "$(error_of "$photo" "$work/chafa16.png")"
  sixteen_rows+=("$(basename "$photo") $ours $theirs")
done

echo
echo "## Goals"
echo
for row in "${full_rows[@]}"; do
  read -r name ours theirs ours_bytes chafa_bytes <<<"$row"
  verdict=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print (a <= b ? "met" : "missed") }')
  echo "- --full error at most img2sixel's: $name $ours against $theirs: $verdict"
  if [ "$name" = j12.jpg ]; then
    verdict=$(awk -v a="$ours_bytes" -v b="$chafa_bytes" 'BEGIN { print (a <= b ? "met" : "missed") }')
    echo "- 12 MP JPEG in sixel in no more bytes than chafa's: $ours_bytes against $chafa_bytes: $verdict"
  fi
done
for row in "${sixteen_rows[@]}"; do
  read -r name ours theirs <<<"$row"
  verdict=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print (a <= b ? "met" : "missed") }')
  echo "- 16 colours error at most ImageMagick's 16: $name $ours against $theirs: $verdict"
done

# The 16 colours of the sample pictures and a ramp, against the picture
# fitted into 640 x 400 on black as tovload fits it.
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

echo
echo "## The sample pictures in 16 colours (blurred error over the 640 x 400 screen)"
echo
convert -size 640x400 gradient:'#1a3060-#f0c080' "$work/ramp.png"
printf '%-28s %14s\n' picture blurred_error
for picture in "$top"/sample/files/*.* "$work/ramp.png"; do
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
