#!/usr/bin/env bash
# Makes the README's screenshots in docs/: TOV on the bundled sample in real
# terminals under Xvfb (tools/terminal-shot.sh), one run per picture, the
# keys typed as a user would type them:
#   settings.png       the settings screen (xterm, black on white theme)
#   picture-xterm.png  the key wait over a picture, sixel (xterm as a VT340, light theme)
#   picture-kitty.png  the same in kitty (kitty graphics protocol)
#   picture-tmux.png   the same in tmux in xterm (block symbols)
#   destinations.png   the destination list and its prompt
#   help.png           the file dialog's help screen (H or HELP at the prompt)
#   page-editor.png    the destination page editor (PE at the prompt)
#   grid.png           the selection grid (select mode, item 4 of the settings)
#   grid-help.png      the grid's help screen
# Needs xvfb, xterm, kitty, xdotool, imagemagick, fonts-vlgothic and tmux
# (tools/install-deps.sh --screenshots installs them).
#   tools/screenshots.sh [OUT_DIR]      (BUILD=dir picks the build; DISPLAY_NUMBER the X display)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
out=${1:-$top/docs}
display=${DISPLAY_NUMBER:-97}
for tool in Xvfb xterm kitty xdotool import convert tmux; do
  command -v "$tool" >/dev/null || { echo "screenshots.sh: $tool is needed" >&2; exit 1; }
done
cmake -S "$top" -B "$build" -G Ninja >/dev/null
ninja -C "$build" tov tovload >/dev/null
mkdir -p "$out"
work=$(mktemp -d)
trap 'tmux -L "tov-shot-$$" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# run.sh FILE...: TOV on a fresh copy of the sample's data and of the given
# sample files, as tools/run-sample.sh starts it.
cat >"$work/run.sh" <<RUN
#!/bin/sh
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
  local crop=()
  case $terminal in kitty*) crop=(-c 640x400) ;; esac
  "$top/tools/terminal-shot.sh" -D "$display" -t "$terminal" -d 4 -s 1.5 "${crop[@]}" "${keys[@]}" \
    "$out/$name.png" -- "$@"
  echo "$out/$name.png"
}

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
