#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the core
# and window tests (window tests on a real X server, Xvfb) and the Debian
# package made from that build (scripts/check-package.sh); the tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz
# targets (clang's libFuzzer) for a bounded time, and their corpora replayed;
# last, the package installed, run and removed in a clean Debian 12 root.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

# Tests and benchmarks on, whatever a first scripts/run.sh left in build/.
cmake -S . -B build -DBLACKSQUARES_WERROR=ON -DBUILD_TESTING=ON -DBLACKSQUARES_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb ctest --test-dir build --output-on-failure -j "$jobs"
# The Debian package made from that build, and its files checked.
scripts/check-package.sh build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLACKSQUARES_SANITIZE=ON \
  -DBLACKSQUARES_BENCH=OFF -DBLACKSQUARES_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
LSAN_OPTIONS="suppressions=$PWD/tests/window/lsan.supp:print_suppressions=0" \
  scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLACKSQUARES_FUZZ=ON \
  -DBUILD_TESTING=OFF -DBLACKSQUARES_UI=OFF -DBLACKSQUARES_BENCH=OFF -DBLACKSQUARES_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
scripts/fuzz.sh 30
ctest --test-dir build-fuzz --output-on-failure

# A clean Debian 12 root from the mirror apt uses here (a few minutes).
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
"${as_root[@]}" scripts/package-install-test.sh build/blacksquares_*.deb
