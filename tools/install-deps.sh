#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing TOV need;
# with --screenshots also those that tools/screenshots.sh runs terminals with.
# Runs apt-get as root, through sudo when started by another user. When
# another apt run holds the package lock, it waits for it (up to ten
# minutes) instead of failing.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config   # the build
  dpkg-dev file                                  # the Debian package (cpack)
  lintian                                        # the Debian package's test
  googletest libgtest-dev                        # the tests
  man-db                                         # the manual pages' test
  libjpeg62-turbo-dev libpng-dev libgif-dev      # picture decoding in tovload
  libwebp-dev libheif-dev libtiff-dev            # WebP, HEIC/HEIF/AVIF, TIFF in tovload
  libde265-dev libdav1d-dev                      # HEVC and AV1 decoding on threads in tovload
  libisal-dev                                    # PNG inflating in tovload
  libchafa-dev libglib2.0-dev zlib1g-dev         # pictures on the terminal
  tmux procps                                    # tests in a real terminal
  clang libclang-rt-14-dev                       # fuzzing targets
  imagemagick chafa time                         # sample pictures and benchmarks
  webp libheif-examples                          # the sample's WebP, HEIC and AVIF pictures
  libsixel-bin python3                           # the time-to-picture benchmark
  mate-backgrounds                               # camera photographs for bench/colour_quality.sh
  timg libjpeg-turbo-progs                       # its peers timg and djpeg
)
if [ "${1:-}" = --screenshots ]; then
  packages+=(
    xvfb x11-utils xdotool xterm kitty libgl1-mesa-dri   # real terminals under a virtual X server
    foot weston mlterm alacritty                         # more terminals (foot inside weston's X11 backend)
    konsole dbus-daemon                                  # konsole, under a D-Bus session of its own
    fonts-vlgothic                                       # a font with Japanese that xterm spaces right
  )
fi
lock_timeout=600
export DEBIAN_FRONTEND=noninteractive
as_root=()
# sudo clears the environment: the front end is set again for apt-get.
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo env DEBIAN_FRONTEND=noninteractive); fi
apt_get() { "${as_root[@]}" apt-get -o DPkg::Lock::Timeout="$lock_timeout" "$@"; }

# apt-get update takes the package lists' lock, which DPkg::Lock::Timeout
# does not cover: it is retried here while another run holds that lock.
echo "install-deps.sh: updating the package lists"
waited=0
until log=$(apt_get update -qq 2>&1); do
  if ! grep -q 'Could not get lock' <<<"$log" || [ "$waited" -ge "$lock_timeout" ]; then
    printf '%s\n' "$log" >&2
    exit 1
  fi
  if [ "$waited" -eq 0 ]; then echo "install-deps.sh: another apt run holds the package lists; waiting"; fi
  sleep 5
  waited=$((waited + 5))
done
if [ -n "$log" ]; then printf '%s\n' "$log"; fi

echo "install-deps.sh: installing ${packages[*]}"
apt_get install -y -q --no-install-recommends "${packages[@]}"
