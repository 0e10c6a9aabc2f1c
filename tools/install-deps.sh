#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing TOV need;
# with --screenshots also those that tools/screenshots.sh runs terminals with.
# Runs apt-get as root, through sudo when started by another user.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config   # the build
  googletest libgtest-dev                        # the tests
  libjpeg62-turbo-dev libpng-dev libgif-dev      # picture decoding in tovload
  libchafa-dev libglib2.0-dev zlib1g-dev         # pictures on the terminal
  tmux procps                                    # tests in a real terminal
  clang libclang-rt-14-dev                       # fuzzing targets
  imagemagick chafa time                         # sample pictures and benchmarks
)
if [ "${1:-}" = --screenshots ]; then
  packages+=(
    xvfb x11-utils xdotool xterm kitty libgl1-mesa-dri   # real terminals under a virtual X server
    fonts-vlgothic                                       # a font with Japanese that xterm spaces right
  )
fi
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
