#!/usr/bin/env bash
# Makes the README's screenshots in docs/ and checks TOV in every terminal
# Debian has at hand, each under a virtual X server of its own
# (tools/terminal-shot.sh), one run per picture, the keys typed as a user
# would type them.
#
# The guide's screenshots:
#   settings.png       the settings screen (xterm, black on white theme)
#   picture-xterm.png  the key wait over a picture, sixel (xterm as a VT340, light theme)
#   picture-kitty.png  the same in kitty (kitty graphics protocol)
#   picture-tmux.png   the same in tmux in xterm (block symbols)
#   destinations.png   the destination list and its prompt
#   help.png           the file dialog's help screen (H or HELP at the prompt)
#   page-editor.png    the destination page editor (PE at the prompt)
#   grid.png           the selection grid (select mode, item 4 of the settings)
#   grid-help.png      the grid's help screen
# The terminals (docs/terminals/NAME.png, the key wait over GRADIENT.PNG at
# 80 x 25): xterm (black on white), xterm -rv (white on black), xterm as a
# VT340 (sixel), kitty, tmux in xterm, foot (in weston), mlterm, konsole and
# alacritty, each at 80 x 25 and 80 x 24. For each run: the picture method
# the terminal got (told by what TOV wrote to it), the picture compared with
# `tovload -o` of the same file (both taken to the mean of each cell, the
# two text rows at the top left out: the largest difference of a channel, in
# 8-bit steps), and whether the end of the run and an interrupt leave the
# screen clear (no more than 1% of the pixels below the top two rows other
# than the most common colour). A table of it all is printed and written to
# OUT_DIR/terminals/matrix.md; a terminal whose picture differs by more than
# 48 steps, or whose screen is not clear, is named as a failure (exit 1).
# Needs xvfb, xterm, kitty, foot, weston, mlterm, konsole, alacritty,
# dbus, xdotool, imagemagick, fonts-vlgothic and tmux (tools/install-deps.sh
# --screenshots installs them).
#   tools/screenshots.sh [OUT_DIR]    (BUILD=dir picks the build; ONLY="xterm kitty" some terminals)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
out=${1:-$top/docs}
for tool in Xvfb xterm kitty foot weston mlterm konsole alacritty dbus-run-session xdotool import convert tmux; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is needed" >&2; exit 1; }
done
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" tov tovload >/dev/null
mkdir -p "$out" "$out/terminals"
work=$(mktemp -d)
trap 'tmux -L "tov-shot-$$" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# run.sh FILE...: TOV on a fresh copy of the sample's data and of the given
# sample files, as tools/run-sample.sh starts it, outside any tmux this
# script may run in.
cat >"$work/run.sh" <<RUN
#!/bin/sh
unset TMUX
rm -rf "$work/run" && mkdir -p "$work/run/files" && cp -r "$top/sample/data" "$work/run/data" || exit 1
for f in "\$@"; do cp "$top/sample/files/\$f" "$work/run/files/" || exit 1; done
cd "$work/run/files" && PATH="$build:\$PATH" exec "$build/tov" ../data/
RUN
# tmux.sh FILE...: the same inside tmux, its status line off.
cat >"$work/tmux.sh" <<RUN
#!/bin/sh
exec tmux -L "tov-shot-$$" -f /dev/null new-session "$work/run.sh \$*" \\; set -g status off
RUN
chmod +x "$work/run.sh" "$work/tmux.sh"

photo=(PHOTO.JPG WIDE.JPG)
all=(CHECKER.BMP GRADIENT.PNG PHOTO.JPG SHAPES.GIF SMALL.BMP TALL.PNG WIDE.JPG)

# shot NAME TERMINAL KEYS... -- RUN_ARGS...: one run, the keys typed one
# after another, then the picture.
shot() {
  local name=$1 terminal=$2
  shift 2
  local keys=()
  while [ "$1" != "--" ]; do keys+=(-K "$1"); shift; done
  shift
  "$top/tools/terminal-shot.sh" -t "$terminal" -d 4 -s 1.5 "${keys[@]}" "$out/$name.png" -- "$@"
  echo "$out/$name.png"
}

if [ -z "${ONLY:-}" ]; then
  shot settings xterm-sixel -- "$work/run.sh" "${photo[@]}"
  shot picture-xterm xterm-sixel 6 -- "$work/run.sh" "${photo[@]}"
  shot picture-kitty kitty 6 -- "$work/run.sh" "${photo[@]}"
  shot picture-tmux xterm 6 -- "$work/tmux.sh" "${photo[@]}"
  tmux -L "tov-shot-$$" kill-server 2>/dev/null || true
  shot destinations xterm-sixel 6 z -- "$work/run.sh" "${photo[@]}"
  shot help xterm-sixel 6 z h Return -- "$work/run.sh" "${photo[@]}"
  shot page-editor xterm-sixel 6 z p e Return -- "$work/run.sh" "${photo[@]}"
  shot grid xterm-sixel 4 6 -- "$work/run.sh" "${all[@]}"
  shot grid-help xterm-sixel 4 6 h -- "$work/run.sh" "${all[@]}"
fi

# The terminals: the name in the table, terminal-shot.sh's terminal, and
# whether TOV runs inside tmux there.
matrix=(
  "xterm|xterm|"
  "xterm -rv|xterm-rv|"
  "xterm -ti vt340|xterm-sixel|"
  "kitty|kitty|"
  "tmux in xterm|xterm|tmux"
  "foot|foot|"
  "mlterm|mlterm|"
  "konsole|konsole|"
  "alacritty|alacritty|"
)
picture=GRADIENT.PNG
"$build/tovload" -o "$work/reference.png" "$top/sample/files/$picture"

# The method TOV used, from what it wrote to the terminal.
method_of() {
  if grep -qa $'\e_Ga=t' "$1"; then echo kitty
  elif grep -qa $'\eP0;0;0q' "$1"; then
    if grep -qa $'\xe2\x96' "$1"; then echo "sixel, last row symbols"; else echo sixel; fi
  elif grep -qa $'\xe2\x96' "$1"; then echo symbols
  else echo none; fi
}

# The largest difference of a channel (8-bit steps) between the cells of
# rows 2 to ROWS - 1 of a shot of 80 x ROWS cells (the rows 0 to ROWS - 1 of
# the screen, the cursor being on row 1) and the same cells of the
# reference, each cell taken to its mean.
picture_difference() {
  local shot=$1 rows=$2 width height
  width=$(identify -format %w "$shot")
  height=$(identify -format %h "$shot")
  local cell_height=$((height / rows))
  convert "$shot" -crop "${width}x$((cell_height * (rows - 2)))+0+$((cell_height * 2))" +repage \
    -scale "80x$((rows - 2))!" "$work/shot-cells.png"
  convert "$work/reference.png" -crop "640x$((16 * (rows - 2)))+0+32" +repage \
    -scale "80x$((rows - 2))!" "$work/reference-cells.png"
  convert "$work/reference-cells.png" "$work/shot-cells.png" -compose difference -composite \
    -separate -evaluate-sequence max -format '%[fx:round(maxima*255)]' info:-
}

# The share of the pixels below the top two rows of cells (8 x 16 pixels)
# that are not the most common colour there, in percent.
not_clear() {
  local shot=$1 width height
  width=$(identify -format %w "$shot")
  height=$(identify -format %h "$shot")
  convert "$shot" -crop "${width}x$((height - 32))+0+32" +repage \
    -format %c histogram:info:- |
    awk '{ n = $1 + 0; total += n; if (n > most) most = n } END { printf "%.2f", 100 * (total - most) / total }'
}

failures=()
table=$work/matrix.md
{
  echo "| terminal | size | picture method | picture vs tovload -o (largest step) | end of the run | Ctrl-C |"
  echo "|---|---|---|---|---|---|"
} >"$table"
for entry in "${matrix[@]}"; do
  IFS='|' read -r name terminal inside <<<"$entry"
  slug=$(tr ' ' '-' <<<"$name" | tr -cd 'a-z0-9-')
  case " ${ONLY:-$terminal} " in *" $terminal "*) ;; *) continue ;; esac
  runner=$work/run.sh
  [ "$inside" = tmux ] && runner=$work/tmux.sh
  for geometry in 80x25 80x24; do
    rows=${geometry#*x}
    shots=$work/$slug-$geometry
    # The key wait over the picture, then the end of the run (z to the
    # destination prompt, Q and RETURN).
    "$top/tools/terminal-shot.sh" -t "$terminal" -g "$geometry" -d 5 -s 1.5 -r "$shots.typescript" -K 6 \
      -E z -E q -E Return -a "$shots-end.png" "$shots.png" -- "$runner" "$picture" >/dev/null 2>&1 || true
    tmux -L "tov-shot-$$" kill-server 2>/dev/null || true
    method=$(method_of "$shots.typescript" 2>/dev/null || echo "?")
    # A terminal that grants TOV's request for 25 rows has them by now.
    size=$geometry
    shown_rows=$(( $(identify -format %h "$shots.png" 2>/dev/null || echo $((rows * 16))) / 16 ))
    if [ "$shown_rows" != "$rows" ]; then
      size="$geometry (took 80x$shown_rows)"
      rows=$shown_rows
    fi
    difference=$(picture_difference "$shots.png" "$rows" 2>/dev/null || echo 255)
    ended=$(not_clear "$shots-end.png" 2>/dev/null || echo 100)
    interrupted=-
    if [ "$geometry" = 80x25 ]; then
      cp "$shots.png" "$out/terminals/$slug.png"
      "$top/tools/terminal-shot.sh" -t "$terminal" -g "$geometry" -d 5 -s 1.5 -K 6 -E ctrl+c \
        -a "$shots-interrupted.png" "$shots-wait.png" -- "$runner" "$picture" >/dev/null 2>&1 || true
      tmux -L "tov-shot-$$" kill-server 2>/dev/null || true
      interrupted=$(not_clear "$shots-interrupted.png" 2>/dev/null || echo 100)
    fi
    verdict() { awk -v p="$1" 'BEGIN { print (p <= 1 ? "clear" : "picture left (" p "%)") }'; }
    end_text=$(verdict "$ended")
    interrupt_text=-
    [ "$interrupted" != - ] && interrupt_text=$(verdict "$interrupted")
    echo "| $name | $size | $method | $difference | $end_text | $interrupt_text |" >>"$table"
    [ "$difference" -le 48 ] || failures+=("$name $geometry: the picture differs from tovload -o by $difference steps")
    [ "$end_text" = clear ] || failures+=("$name $geometry: the end of the run leaves $ended% of the screen")
    [ "$interrupt_text" = clear ] || [ "$interrupt_text" = - ] ||
      failures+=("$name $geometry: Ctrl-C leaves $interrupted% of the screen")
  done
done
cp "$table" "$out/terminals/matrix.md"
cat "$table"
if [ ${#failures[@]} -gt 0 ]; then
  printf 'screenshots.sh: %s\n' "${failures[@]}" >&2
  exit 1
fi
