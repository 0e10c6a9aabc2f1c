#!/usr/bin/env bash
# Time to picture in a terminal: tovload on its own, started on a pty that
# answers its start-up queries as xterm (as a VT340, with sixel) or kitty
# do, or not at all, side by side with chafa sending the same picture in
# the same format in 80 x 25 cells; median milliseconds from the start to
# the picture's last byte, and the bytes written by then.
#   bench/terminal_start_bench.sh [ROUNDS] [PICTURE]   (BUILD=dir picks the build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
rounds=${1:-9}
picture=${2:-$top/sample/files/PHOTO.JPG}
command -v chafa >/dev/null || { echo "terminal_start_bench.sh: chafa is needed" >&2; exit 1; }
if [ ! -x "$build/terminal_start_bench" ] || [ ! -x "$build/tovload" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" tovload terminal_start_bench >/dev/null
fi
bench=$build/terminal_start_bench

echo "time to picture on a pty, $(basename "$picture"), median of $rounds runs"
printf '%-12s %-6s %12s %10s %12s %10s %8s\n' terminal format tovload_ms bytes chafa_ms bytes ratio
for case in "xterm-vt340 sixels sixel" "kitty kitty kitty" "silent sixels sixel"; do
  set -- $case
  profile=$1 format=$2 method=$3
  # tovload finds the method in the answers; without answers it is forced.
  force=()
  [ "$profile" = silent ] && force=(env TOV_PICTURES="$method")
  read -r tov_ms tov_bytes < <("$bench" "$profile" "$rounds" "${force[@]}" "$build/tovload" "$picture")
  read -r chafa_ms chafa_bytes < <("$bench" "$profile" "$rounds" chafa -f "$format" --size 80x25 "$picture")
  printf '%-12s %-6s %12s %10s %12s %10s %8s\n' "$profile" "$method" "$tov_ms" "$tov_bytes" \
    "$chafa_ms" "$chafa_bytes" "$(awk -v a="$tov_ms" -v b="$chafa_ms" 'BEGIN { printf "%.2f", a / b }')"
done
