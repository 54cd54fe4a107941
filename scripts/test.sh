#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the core
# and window tests (window tests on a real X server, Xvfb), then the core
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

cmake -S . -B build -DBLACKSQUARES_WERROR=ON >/dev/null
cmake --build build -j "$jobs"
scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb ctest --test-dir build --output-on-failure -j "$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLACKSQUARES_SANITIZE=ON \
  -DBLACKSQUARES_UI=OFF -DBLACKSQUARES_BENCH=OFF -DBLACKSQUARES_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs"
