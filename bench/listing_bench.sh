#!/bin/sh
# The directory search over a directory of many long names (the names of a
# phone's camera, every one an alias, all sharing one base: the longest run
# of alias numbers), side by side with ls -l, which also reads every entry's
# status and sorts; and the copy of a small file into such a directory
# (temporary file, look-up of the target's name, sweep for stale temporary
# files), side by side with cp followed by sync; and the look-up of an alias
# in a directory that was not searched (its entries' aliases made anew).
#
# Usage: bench/listing_bench.sh [BUILD_DIR] [ENTRIES] [ROUNDS]
set -eu

build=${1:-build}
entries=${2:-10000}
rounds=${3:-5}

program="$build/listing_bench"
if [ ! -x "$program" ]; then
  echo "listing_bench.sh: $program not found; build it with: ninja -C $build listing_bench" >&2
  exit 1
fi
program=$(cd "$(dirname "$program")" && pwd)/listing_bench

work=$(mktemp -d "$(cd "$build" && pwd)/listing-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM HUP
mkdir "$work/sub"
i=0
while [ "$i" -lt "$entries" ]; do
  : > "$work/$(printf 'IMG_20240101_%06d.jpg' "$i")"
  : > "$work/sub/$(printf 'PXL_20240101_%06d.jpg' "$i")"
  i=$((i + 1))
done
head -c 1500 /dev/zero > "$work/SMALL.PIC"

# The alias of the last name of sub/, as the aliases are numbered.
n=$entries
if [ "$n" -lt 10 ]; then alias="PXL_20~$n.JPG"
elif [ "$n" -lt 100 ]; then alias="PXL_2~$n.JPG"
elif [ "$n" -lt 1000 ]; then alias="PXL_~$n.JPG"
elif [ "$n" -lt 10000 ]; then alias="PXL~$n.JPG"
else alias="PX~$n.JPG"
fi

# Nanoseconds since the epoch.
now() { date +%s%N; }

cd "$work"
figures=$("$program" "$rounds" "$alias" 2>&1 >/dev/null)
ls_times=""
cp_times=""
i=0
while [ "$i" -lt "$rounds" ]; do
  start=$(now); ls -l > /dev/null; end=$(now)
  ls_times="$ls_times $(( (end - start) / 1000 ))"
  start=$(now); cp SMALL.PIC "sub/CP$i.PIC" && sync "sub/CP$i.PIC"; end=$(now)
  cp_times="$cp_times $(( (end - start) / 1000 ))"
  i=$((i + 1))
done
# Median of the numbers given as arguments, in ms.
median_ms() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {printf "%.2f", v[int((NR + 1) / 2)] / 1000}'; }
echo "directory of $entries long names (+1), $rounds rounds, medians:"
echo "$figures" | awk -v ls="$(median_ms $ls_times)" -v cp="$(median_ms $cp_times)" '{
  printf "  directory search, every entry:   %8s ms   (ls -l: %s ms)\n", $4, ls
  printf "  alias look-up, unsearched dir:   %8s ms\n", $6
  printf "  small copy into the directory:   %8s ms   (cp + sync: %s ms)\n", $8, cp
  printf "  entries returned: %s\n", $2 }'
