#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing TOV need.
# Runs apt-get as root, through sudo when started by another user.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config   # the build
  googletest libgtest-dev                        # the tests
  libjpeg62-turbo-dev libpng-dev libgif-dev      # picture decoding in tovload
  libisal-dev                                    # PNG inflating in tovload
  libchafa-dev libglib2.0-dev                    # pictures on the terminal
  tmux procps                                    # tests in a real terminal
  clang libclang-rt-14-dev                       # fuzzing targets
  imagemagick chafa time                         # sample pictures and benchmarks
  libsixel-bin python3                           # the time-to-picture benchmark
)
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
