#!/usr/bin/env bash
# Times a step of the window's folder walk to a large scanned page (an A4
# page at 300 dpi as ImageMagick writes a scan, about 50 MB of PNG): read
# when stepped to, against read ahead while the page before was shown.
# Prints the pairs, the medians and the median of the pairs' ratios.
#   bench-walk.sh [PAIRS]    PAIRS pairs of steps (default 7)
# The pages are made once, in build/bench-pictures/walk/.
set -euo pipefail
cd "$(dirname "$0")/.."
pairs=${1:-7}

cmake --build build -j "$(nproc)" --target walk_benchmark >/dev/null
pages=build/bench-pictures/walk
mkdir -p "$pages"
for seed in 1 2; do
  [ -f "$pages/page0$seed.png" ] || bench/make_imagemagick_page.sh "$pages/page0$seed.png" "$seed"
done
QT_QPA_PLATFORM=offscreen build/bench/walk_benchmark "$pages" "$pairs"
