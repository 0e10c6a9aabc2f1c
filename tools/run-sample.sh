#!/usr/bin/env bash
# Builds TOV and starts it on the bundled sample: the files to sort in
# sample/files, the data directory sample/data. The picture loader is found
# through PATH, so the build directory goes first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja >/dev/null
ninja -C "$top/build" tov tovload >/dev/null
cd "$top/sample/files"
PATH="$top/build:$PATH" exec "$top/build/tov" ../data/
