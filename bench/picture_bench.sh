#!/usr/bin/env bash
# Picture benchmark: tovload on its own against chafa drawing the same file
# in 80 x 25 cells, side by side in one run, on photograph-like JPEGs of 2,
# 12 and 24 megapixels made for the run (and the 12 megapixel one stored
# as cameras store photographs, chroma at half size each way: 12MPc).
# Two settings:
#   stream    output not a terminal: tovload decodes, fits, chooses colours
#             and fills the planes (no drawing); chafa writes its symbols
#   terminal  both in an 80 x 25 tmux pane, drawing in true-colour block
#             symbols: tovload's presenter draws the picture
# Prints the median wall time of each, their ratio and each one's peak
# memory (/usr/bin/time).
#   bench/picture_bench.sh [ROUNDS]      (BUILD=dir picks the build, default build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$top/build}
rounds=${1:-7}
for tool in chafa /usr/bin/time convert tmux; do
  command -v "$tool" >/dev/null || { echo "picture_bench.sh: $tool is needed" >&2; exit 1; }
done
if [ ! -x "$build/tovload" ]; then
  cmake -S "$top" -B "$build" -G Ninja >/dev/null
  ninja -C "$build" tovload >/dev/null
fi
work=$(mktemp -d)
sock="picture-bench-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
tmux -L "$sock" -f /dev/null new-session -d -s keep -x 80 -y 25 "sleep 100000"
runs=0

# Milliseconds and peak kilobytes of one run of a command, standard input
# a single key, output thrown away.
measure() {
  local start end
  start=$(date +%s%N)
  printf x | /usr/bin/time -f %M -o "$work/mem" "$@" >/dev/null 2>"$work/err" || {
    echo "picture_bench.sh: failed: $* ($(head -c 200 "$work/err"))" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$(((end - start) / 1000000)) $(tail -n 1 "$work/mem")"
}

# The same in a tmux pane of 80 x 25: the command's run from the pane's
# start to its end, the key typed into the pane at once.
measure_terminal() {
  local start end name
  runs=$((runs + 1))
  name="run$runs"
  rm -f "$work/mem"
  start=$(date +%s%N)
  tmux -L "$sock" new-session -d -s "$name" -x 80 -y 25 \
    "TOV_PICTURES=symbols /usr/bin/time -f %M -o '$work/mem' $* >/dev/null 2>'$work/err'; tmux -L '$sock' wait-for -S '$name'"
  tmux -L "$sock" send-keys -t "$name" x 2>/dev/null || true
  tmux -L "$sock" wait-for "$name"
  end=$(date +%s%N)
  [ -s "$work/mem" ] || { echo "picture_bench.sh: failed: $* ($(head -c 200 "$work/err"))" >&2; exit 1; }
  echo "$(((end - start) / 1000000)) $(tail -n 1 "$work/mem")"
}

# The median of numbers, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# One table row: medians of the two programs' times and memory.
row() {
  local label=$1 dims=$2 t c tm cm ratio
  t=$(cut -d' ' -f1 "$work/t" | median)
  c=$(cut -d' ' -f1 "$work/c" | median)
  tm=$(cut -d' ' -f2 "$work/t" | median)
  cm=$(cut -d' ' -f2 "$work/c" | median)
  ratio=$(awk -v a="$t" -v b="$c" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }')
  printf '%-9s %-6s %-11s %11s %9s %7s %15s %13s\n' "$label" "$3" "$dims" "$t" "$c" "$ratio" "$tm" "$cm"
}

printf '%-9s %-6s %-11s %11s %9s %7s %15s %13s\n' setting size pixels tovload_ms chafa_ms ratio tovload_peak_KB chafa_peak_KB
for spec in "2:1732x1155" "12:4000x3000" "12c:4000x3000" "24:6000x4000"; do
  mp=${spec%%:*}
  dims=${spec#*:}
  picture="$work/photo$mp.jpg"
  "$top/sample/make_pictures.sh" --photo "${dims%x*}" "${dims#*x}" "$picture"
  if [ "${mp%c}" != "$mp" ]; then
    convert "$picture" -sampling-factor 2x2 -quality 92 "$picture"
  fi
  : >"$work/t" && : >"$work/c"
  for ((i = 0; i < rounds; i++)); do
    measure "$build/tovload" "$picture" >>"$work/t"
    measure chafa -f symbols --size 80x25 "$picture" >>"$work/c"
  done
  row stream "$dims" "${mp%c}MP${mp//[0-9]/}"
  : >"$work/t" && : >"$work/c"
  for ((i = 0; i < rounds; i++)); do
    measure_terminal "$build/tovload" "$picture" >>"$work/t"
    measure_terminal chafa -f symbols --size 80x25 "$picture" >>"$work/c"
  done
  row terminal "$dims" "${mp%c}MP${mp//[0-9]/}"
done
echo "(median of $rounds rounds each; ratio = tovload / chafa; lower is faster)"
