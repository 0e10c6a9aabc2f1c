#!/usr/bin/env bash
# Starts Xvfb (unless the display already runs) and one terminal running a
# command, waits for a delay or a marker (text the command printed, or a
# file it made), may type keys, and saves a PNG of the terminal's window.
#
# Usage: terminal-shot.sh [options] OUT.png -- COMMAND [ARG...]
#   -t TERMINAL  xterm (default, black on white), xterm-rv (white on black),
#                xterm-sixel (xterm -ti vt340, 256 colour registers),
#                kitty (kitty's defaults: light grey on black),
#                kitty-light (black on white)
#   -g COLSxROWS size in cells (default 80x25)
#   -d SECONDS   delay before the shot (default 3); with -m, the longest wait
#   -m TEXT      take the shot as soon as the command has printed TEXT (its
#                output is recorded by script(1) on the way to the terminal;
#                TEXT must come out in one piece, without escapes inside)
#   -M FILE      take the shot as soon as FILE exists (the command, or a
#                wrapper, creates it when its screen is ready)
#                With -m or -M, -d is the longest wait; -s SECONDS more
#                settle time follow the marker
#   -s SECONDS   settle time after the marker (default 0.5)
#   -K KEYS      after the wait, type KEYS (xdotool key names, e.g. "6 Return
#                F1"), then settle -s seconds; may be given more than once
#   -c WxH       crop the PNG to W x H pixels from the top left (kitty's
#                window is one pixel wider and taller than its cells)
#   -x RESOURCE  one more xterm resource (-xrm), e.g. 'XTerm*allowWindowOps: true';
#                -O KEY=VALUE one more kitty option (-o); both may repeat
#   -f FONT      font family (default 'VL Gothic'); -z SIZE point size (10.5:
#                8x16 cells, the 640x400 picture cell for cell)
#   -k           keep Xvfb and the terminal running (prints their pids)
#   -D N         X display number (default 99)
# The command's standard output and error are the terminal's. Exit status:
# 0 when the PNG was written, 1 on a usage error, 2 when Xvfb or the
# terminal did not start, 3 when the marker did not come in time (a PNG is
# still written).
set -u

terminal=xterm geometry=80x25 delay=3 marker_text='' marker_file='' settle=0.5
font='VL Gothic' size=10.5 keep=0 display_number=99 crop=''
keys=() resources=() kitty_options=()
while getopts 't:g:d:m:M:s:f:z:kD:K:c:x:O:' opt; do
  case $opt in
    t) terminal=$OPTARG ;;
    g) geometry=$OPTARG ;;
    d) delay=$OPTARG ;;
    m) marker_text=$OPTARG ;;
    M) marker_file=$OPTARG ;;
    s) settle=$OPTARG ;;
    f) font=$OPTARG ;;
    z) size=$OPTARG ;;
    k) keep=1 ;;
    D) display_number=$OPTARG ;;
    K) keys+=("$OPTARG") ;;
    c) crop=$OPTARG ;;
    x) resources+=(-xrm "$OPTARG") ;;
    O) kitty_options+=(-o "$OPTARG") ;;
    *) exit 1 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 3 ] || [ "$2" != "--" ]; then echo "usage: terminal-shot.sh [options] OUT.png -- COMMAND [ARG...]" >&2; exit 1; fi
out=$1
shift 2
columns=${geometry%x*} rows=${geometry#*x}

export DISPLAY=:$display_number
work=$(mktemp -d)
xvfb_pid='' term_pid=''
cleanup() {
  if [ "$keep" = 0 ]; then
    # kitty may take seconds to end on SIGTERM: it gets three, then SIGKILL.
    # An Xvfb that was running before is left alone.
    for pid in $term_pid $xvfb_pid; do
      kill "$pid" 2>/dev/null || continue
      for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -KILL "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb: 24-bit, fixed DPI so point sizes give the same cells everywhere.
if ! xdpyinfo >/dev/null 2>&1; then
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -dpi 100 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  xdpyinfo >/dev/null 2>&1 || { echo "terminal-shot.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 2; }
fi

# With -m, script(1) runs the command and records what it prints; the
# marker is looked for in that record.
command=("$@")
if [ -n "$marker_text" ]; then
  marker_log=$work/typescript
  quoted=$(printf '%q ' "$@")
  command=(script -qfec "$quoted" "$marker_log")
fi

title="shoot-$$"
case $terminal in
  xterm | xterm-rv | xterm-sixel)
    args=(-T "$title" -geometry "${columns}x${rows}+0+0" -b 0 -fa "$font" -fs "$size"
          -xrm 'XTerm*cursorBlink: false' -xrm 'XTerm*scrollBar: false')
    [ "$terminal" = xterm-rv ] && args+=(-rv)
    [ "$terminal" = xterm-sixel ] && args+=(-ti vt340 -xrm 'XTerm*numColorRegisters: 256')
    args+=("${resources[@]}")
    xterm "${args[@]}" -hold -e "${command[@]}" 2>"$work/term.log" &
    term_pid=$!
    ;;
  kitty | kitty-light)
    args=(--config NONE -T "$title" -o font_family="$font" -o font_size="$size"
          -o adjust_line_height=-1 -o initial_window_width="${columns}c"
          -o initial_window_height="${rows}c" -o remember_window_size=no
          -o window_padding_width=0 -o placement_strategy=top-left
          -o cursor_blink_interval=0 -o linux_display_server=x11 -o enable_audio_bell=no)
    [ "$terminal" = kitty-light ] && args+=(-o foreground=black -o background=white)
    args+=("${kitty_options[@]}")
    # Mesa's llvmpipe (the default without a GPU) blends images under the
    # text (z < 0) wrongly on a background other than black: softpipe is right.
    GALLIUM_DRIVER=${GALLIUM_DRIVER:-softpipe} kitty "${args[@]}" --hold "${command[@]}" 2>"$work/term.log" &
    term_pid=$!
    ;;
  *) echo "terminal-shot.sh: unknown terminal $terminal" >&2; exit 1 ;;
esac

# The terminal's window, by its title (the command may change the title
# later, so the id is taken once at the start).
window=
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
  [ -n "$window" ] || window=$(xdotool search --onlyvisible --pid "$term_pid" 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 "$term_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "terminal-shot.sh: the terminal did not start:" >&2; cat "$work/term.log" >&2; exit 2; }

status=0
if [ -n "$marker_text" ] || [ -n "$marker_file" ]; then
  # Milliseconds (mawk's printf %d stops at 2^31).
  deadline=$(( $(date +%s%3N) + $(awk -v d="$delay" 'BEGIN { printf "%d", d * 1000 }') ))
  found=0
  while [ "$(date +%s%3N)" -lt "$deadline" ]; do
    if [ -n "$marker_file" ] && [ -e "$marker_file" ]; then found=1; break; fi
    if [ -n "$marker_text" ] && [ -f "$marker_log" ] && grep -qaF -- "$marker_text" "$marker_log"; then found=1; break; fi
    sleep 0.1
  done
  [ $found = 1 ] || { echo "terminal-shot.sh: marker did not show in ${delay}s" >&2; status=3; }
  sleep "$settle"
else
  sleep "$delay"
fi

# Keys go through XTEST to the window under the pointer (Xvfb without a
# window manager leaves the focus at PointerRoot, and xdotool says so on
# standard error: "XGetInputFocus returned the focused window of 1"). xterm
# ignores keys sent with XSendEvent (xdotool key --window) unless
# allowSendEvents is set; kitty takes both.
if [ ${#keys[@]} -gt 0 ]; then
  xdotool mousemove --sync 20 20
  for k in "${keys[@]}"; do
    # shellcheck disable=SC2086  # KEYS is a list of key names
    xdotool key --delay 60 $k 2>/dev/null
    sleep "$settle"
  done
fi

# import reads the window's own pixels; Xvfb has no window manager, so
# there is no frame around it.
import -window "$window" "$out" || { echo "terminal-shot.sh: import failed" >&2; exit 2; }
if [ -n "$crop" ]; then convert "$out" -crop "$crop+0+0" +repage "$out" || exit 2; fi
if [ "$keep" = 1 ]; then echo "DISPLAY=$DISPLAY xvfb=${xvfb_pid:-already running} terminal=$term_pid window=$window"; fi
exit $status
