#!/usr/bin/env bash
# Builds TOV and starts it on a fresh copy of the bundled sample made under
# the build directory, so that no file of the project changes and every run
# starts the same: the data directory is build/sample-run/data, the files to
# sort are build/sample-run/files (the current directory of the run), and
# the sample's pages send them to build/sample-run/sorted. The picture
# loader is found through PATH, so the build directory goes first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
echo "run-sample.sh: building TOV in $build"
# A user's build: no fault switch, even where tools/test.sh configured the
# same directory with it.
cmake -S "$top" -B "$build" -G Ninja -DTOV_FAULT_SWITCH=OFF
ninja -C "$build" tov tovload

run="$build/sample-run"
rm -rf "$run"
mkdir -p "$run"
cp -R "$top/sample/data" "$top/sample/files" "$run/"
rm -f "$run/files/.gitkeep"

cd "$run/files"
status=0
PATH="$build:$PATH" "$build/tov" ../data/ || status=$?
echo "run-sample.sh: the sorted files are under $run/sorted:"
if [ -d "$run/sorted" ] && [ -n "$(find "$run/sorted" -type f -print -quit)" ]; then
  (cd "$run/sorted" && find . -type f | sed 's|^\./|  |' | sort)
else
  echo "  (none)"
fi
exit "$status"
