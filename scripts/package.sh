#!/usr/bin/env bash
# Makes the Debian package blacksquares_<version>_<arch>.deb and prints its
# path. Installs what is missing first, then builds Release: in build-package/
# with only what the package holds, or in the build folder named, as it is
# configured (scripts/test.sh passes its own build/).
#   package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run package >&2

dir=${1:-build-package}
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DBLACKSQUARES_BENCH=OFF >&2
fi
cmake --build "$dir" -j "$(nproc)" >&2
rm -f "$dir"/blacksquares_*.deb
(cd "$dir" && cpack -G DEB >&2)
debs=("$dir"/blacksquares_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package.sh: CPack made no single blacksquares_*.deb in $dir" >&2
  exit 1
fi
realpath "${debs[0]}"
