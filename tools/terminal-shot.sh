#!/usr/bin/env bash
# Starts a virtual X server and one terminal running a command, waits for a
# delay or a marker (text the command printed, or a file it made), may type
# keys, and saves a PNG of the terminal's cells (80 x 25 cells of 8 x 16
# pixels with the defaults: the window without its borders, padding or bars,
# as many rows as the window holds when the shot is taken).
#
# Usage: terminal-shot.sh [options] OUT.png -- COMMAND [ARG...]
#   -t TERMINAL  xterm (default, black on white), xterm-rv (white on black),
#                xterm-sixel (xterm -ti vt340, 256 colour registers, black on
#                white), kitty (kitty's defaults: light grey on black),
#                kitty-light (black on white), foot (inside weston's X11
#                backend, kiosk shell), mlterm (black on white), konsole
#                (under its own D-Bus session, Qt on X11), alacritty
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
#   -E KEYS      after the shot, type KEYS (may repeat) and, with -a, take a
#                second shot
#   -a AFTER.png the second shot, after the -E keys and a settle
#   -r FILE      record what the command writes to the terminal (script(1))
#   -c WxH       crop the PNG to W x H pixels from the top left of the cells
#   -x RESOURCE  one more xterm resource (-xrm), e.g. 'XTerm*allowWindowOps: true';
#                -O KEY=VALUE one more kitty option (-o); both may repeat
#   -f FONT      font family (default 'VL Gothic'); -z SIZE point size (10.5:
#                8x16 cells, the 640x400 picture cell for cell; alacritty
#                takes 11.5 and mlterm 16 pixels for the same cells)
#   -k           keep the X server and the terminal running (prints their pids)
#   -D N         the X display N, started there unless one runs (default: a
#                free display of its own, Xvfb -displayfd)
# The command's standard output and error are the terminal's. Exit status:
# 0 when the PNG was written, 1 on a usage error, 2 when the X server or the
# terminal did not start, 3 when the marker did not come in time (a PNG is
# still written).
set -u

terminal=xterm geometry=80x25 delay=3 marker_text='' marker_file='' settle=0.5
font='VL Gothic' size='' keep=0 display_number='' crop='' record='' after=''
keys=() end_keys=() resources=() kitty_options=()
while getopts 't:g:d:m:M:s:f:z:kD:K:E:a:r:c:x:O:' opt; do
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
    E) end_keys+=("$OPTARG") ;;
    a) after=$OPTARG ;;
    r) record=$OPTARG ;;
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
# The cells of 8 x 16 pixels that the default fonts give.
cells_width=$((columns * 8)) cells_height=$((rows * 16))

work=$(mktemp -d)
xvfb_pid='' term_group=''
cleanup() {
  if [ "$keep" = 0 ]; then
    # The terminal runs in a process group of its own (with weston, D-Bus or
    # script(1) around it): the group gets three SIGTERMs (kitty may take
    # seconds to end), then SIGKILL. An X server that was running before is
    # left alone.
    if [ -n "$term_group" ]; then
      for _ in 1 2 3; do
        kill -TERM -- "-$term_group" 2>/dev/null || break
        for _ in $(seq 10); do kill -0 -- "-$term_group" 2>/dev/null || break 2; sleep 0.1; done
      done
      kill -KILL -- "-$term_group" 2>/dev/null
    fi
    if [ -n "$xvfb_pid" ]; then
      kill "$xvfb_pid" 2>/dev/null
      wait "$xvfb_pid" 2>/dev/null
    fi
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The X server: 24-bit, fixed DPI so point sizes give the same cells
# everywhere. Without -D a fresh one on a display no other server holds.
start_xvfb() {
  if [ -z "$display_number" ]; then
    exec 3>"$work/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 100 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
    display_number=$(head -1 "$work/display" 2>/dev/null)
    [ -n "$display_number" ] || return 1
    export DISPLAY=:$display_number
  else
    export DISPLAY=:$display_number
    xdpyinfo >/dev/null 2>&1 && return 0
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -dpi 100 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
  fi
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
start_xvfb || { echo "terminal-shot.sh: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 2; }

# With -m or -r, script(1) runs the command and records what it prints.
command=("$@")
log=$record
[ -n "$marker_text" ] && [ -z "$log" ] && log=$work/typescript
if [ -n "$log" ]; then
  quoted=$(printf '%q ' "$@")
  command=(script -qfec "$quoted" "$log")
fi
# Terminals without a hold option stay open after the command this way (an
# interrupt typed at the command ends the command only).
quoted_command=$(printf '%q ' "${command[@]}")
held=(bash -c "trap : INT QUIT; $quoted_command; exec sleep 86400")

title="shoot-$$"
# Where the cells stand in the window: left, top.
cells_left=0 cells_top=0
# Starts the terminal's command line in a process group of its own.
launch() {
  setsid "$@" 2>"$work/term.log" &
  term_group=$!
}
case $terminal in
  xterm | xterm-rv | xterm-sixel)
    args=(-T "$title" -geometry "${columns}x${rows}+0+0" -b 0 -fa "$font" -fs "${size:-10.5}"
          -xrm 'XTerm*cursorBlink: false' -xrm 'XTerm*scrollBar: false')
    [ "$terminal" = xterm-rv ] && args+=(-rv)
    [ "$terminal" = xterm-sixel ] && args+=(-ti vt340 -xrm 'XTerm*numColorRegisters: 256')
    args+=("${resources[@]}")
    launch xterm "${args[@]}" -hold -e "${command[@]}"
    ;;
  kitty | kitty-light)
    args=(--config NONE -T "$title" -o font_family="$font" -o font_size="${size:-10.5}"
          -o adjust_line_height=-1 -o initial_window_width="${columns}c"
          -o initial_window_height="${rows}c" -o remember_window_size=no
          -o window_padding_width=0 -o placement_strategy=top-left
          -o cursor_blink_interval=0 -o linux_display_server=x11 -o enable_audio_bell=no)
    [ "$terminal" = kitty-light ] && args+=(-o foreground=black -o background=white)
    args+=("${kitty_options[@]}")
    # Mesa's llvmpipe (the default without a GPU) blends images under the
    # text (z < 0) wrongly on a background other than black: softpipe is right.
    launch env GALLIUM_DRIVER="${GALLIUM_DRIVER:-softpipe}" kitty "${args[@]}" --hold "${command[@]}"
    ;;
  foot)
    # foot is a Wayland client: weston's X11 backend gives it an output of
    # the cells' size, the kiosk shell fills it.
    mkdir -m 700 "$work/runtime"
    printf 'font=%s:size=%s\npad=0x0\n[cursor]\nblink=no\n' "$font" "${size:-10.5}" >"$work/foot.ini"
    cat >"$work/foot.sh" <<FOOT
#!/bin/bash
weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --socket=tov-shot \
  --width=$cells_width --height=$cells_height --idle-time=0 >"$work/weston.log" 2>&1 &
for i in \$(seq 100); do [ -S "$work/runtime/tov-shot" ] && break; sleep 0.05; done
WAYLAND_DISPLAY=tov-shot exec foot -c "$work/foot.ini" -T "$title" --hold $quoted_command
FOOT
    chmod +x "$work/foot.sh"
    launch env XDG_RUNTIME_DIR="$work/runtime" "$work/foot.sh"
    ;;
  mlterm)
    launch mlterm -T "$title" -g "${columns}x${rows}+0+0" -w "${size:-16}" --aa=true --deffont="$font" \
      -O none --border=0 -e "${held[@]}"
    ;;
  konsole)
    # Its own home, profile and D-Bus session; its tool bar stands above the
    # cells, and a margin of three pixels at the left.
    mkdir -p "$work/home/.config"
    printf '[Appearance]\nFont=%s,%s,-1,5,50,0,0,0,0,0\n\n[General]\nName=shot\nTerminalColumns=%s\nTerminalRows=%s\nTerminalMargin=0\nTerminalCenter=false\n\n[Scrolling]\nScrollBarPosition=2\n' \
      "$font" "${size:-10.5}" "$columns" "$rows" >"$work/shot.profile"
    launch env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
      XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb dbus-run-session -- konsole --nofork \
      --profile "$work/shot.profile" --hide-menubar --hide-tabbar -p tabtitle="$title" --hold -e "${command[@]}"
    cells_left=3 cells_top=32
    ;;
  alacritty)
    # VL Gothic at 11.5 points is 8 x 17 there: a line one pixel shorter.
    printf 'window:\n  dimensions: {columns: %s, lines: %s}\n  padding: {x: 0, y: 0}\n  title: %s\nfont:\n  normal: {family: "%s"}\n  size: %s\n  offset: {x: 0, y: -1}\ncursor:\n  blinking: Never\n' \
      "$columns" "$rows" "$title" "$font" "${size:-11.5}" >"$work/alacritty.yml"
    launch env LIBGL_ALWAYS_SOFTWARE=1 alacritty --config-file "$work/alacritty.yml" --hold -e "${command[@]}"
    ;;
  *) echo "terminal-shot.sh: unknown terminal $terminal" >&2; exit 1 ;;
esac

# The terminal's window, by its title (the command may change the title
# later, so the id is taken once at the start); weston's by its name.
window=
for _ in $(seq 150); do
  if [ "$terminal" = foot ]; then
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Weston Compositor/ { print $1; exit }')
  elif [ "$terminal" = konsole ]; then
    window=$(xdotool search --onlyvisible --class konsole 2>/dev/null | head -1)
  else
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -1)
  fi
  [ -n "$window" ] && break
  kill -0 "$term_group" 2>/dev/null || break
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
    if [ -n "$marker_text" ] && [ -f "$log" ] && grep -qaF -- "$marker_text" "$log"; then found=1; break; fi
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
# allowSendEvents is set; kitty takes both. The pointer stands in the top
# row of cells (weston draws it), whose text the comparisons leave out.
type_keys() {
  xdotool mousemove --sync $((cells_left + 2)) $((cells_top + 2))
  for k in "$@"; do
    # shellcheck disable=SC2086  # KEYS is a list of key names
    xdotool key --delay 60 $k 2>/dev/null
    sleep "$settle"
  done
}
[ ${#keys[@]} -gt 0 ] && type_keys "${keys[@]}"

# The window's own pixels (Xvfb has no window manager, so no frame), cut
# to the cells (as many rows as the window holds: a terminal may have
# taken another size on the command's request), or to -c from their top
# left.
shoot() {
  timeout 30 import -window "$window" "$work/shot.png" || { echo "terminal-shot.sh: import failed" >&2; exit 2; }
  local height
  height=$(identify -format %h "$work/shot.png")
  height=$(( (height - cells_top) / 16 * 16 ))
  convert "$work/shot.png" -crop "${crop:-${cells_width}x$height}+$cells_left+$cells_top" +repage "$1" || exit 2
}
shoot "$out"
if [ ${#end_keys[@]} -gt 0 ]; then
  type_keys "${end_keys[@]}"
  sleep "$settle"
fi
[ -n "$after" ] && shoot "$after"
if [ "$keep" = 1 ]; then echo "DISPLAY=$DISPLAY xvfb=${xvfb_pid:-already running} terminal=$term_group window=$window"; fi
exit $status
