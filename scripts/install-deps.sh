#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running need, and
# only those that are missing: apt-get update once, then apt-get install -y.
#   install-deps.sh          what the program and its tests need
#   install-deps.sh bench    that, and what only the benchmarks use
#   install-deps.sh chroot   that, and what the package's clean-root install test uses
set -euo pipefail

packages=(
  g++ cmake make           # the toolchain
  clang libclang-rt-14-dev # libFuzzer and its sanitizer runtime, for the fuzz targets
  libboost1.81-dev         # the line index's flat hash map (header-only)
  nlohmann-json3-dev       # --find's JSON Lines, keys kept in order (header-only)
  libgtest-dev             # core tests
  libbenchmark-dev         # benchmarks
  qt6-base-dev             # the window, and Qt Test for its tests
  libspng-dev              # PNG: strict (every CRC checked), decodes a row at a time, fast
  zlib1g-dev               # tests: damaged PNGs made with every CRC right
  libjpeg62-turbo-dev      # JPEG: libjpeg-turbo, RGBX rows straight into the picture
  libgif-dev               # GIF: giflib, which reports data that ends early
  pkg-config               # finds libspng
  xvfb xauth               # a real X server for window tests and headless runs
  fonts-dejavu-core        # text in the window when no desktop fonts are present
  dpkg-dev file            # the Debian package: dpkg-shlibdeps finds its dependencies, CPack finds the binaries with file
  help2man                 # the man page, made from the program's --help
  desktop-file-utils       # desktop-file-validate, for the desktop entry
  appstream                # appstreamcli validate, for the AppStream metadata
  man-db groff-base        # the man page rendered with its warnings
)
if [ "${1:-}" = bench ]; then
  packages+=(
    libopencv-dev          # the search's general-purpose peer, timed beside it
    python3-matplotlib     # the plot of the search's times
    time                   # /usr/bin/time -v: peak memory of --find over many pictures
  )
fi
if [ "${1:-}" = chroot ]; then
  packages+=(debootstrap)  # a clean Debian root to install the package into
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
