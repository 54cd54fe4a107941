#!/usr/bin/env bash
# Writes an A4 page at 300 dpi as ImageMagick writes a scan by default:
# paper of #f2f0ea with Gaussian noise in every channel and twelve black
# 10 x 10 squares, saved with ImageMagick's own PNG defaults (16-bit
# samples, each row's filter chosen by libpng, zlib at level 7), for timing
# the opening of such files (scripts/bench-open.sh, scripts/bench-batch.sh).
#   make_imagemagick_page.sh FILE.png SEED
set -euo pipefail
file=$1 seed=$2
draw=()
for k in $(seq 0 11); do
  x=$(((seed * 7919 + k * 104729) % 2400 + 40)) y=$(((seed * 6151 + k * 15485863) % 3400 + 50))
  draw+=(-draw "rectangle $x,$y $((x + 9)),$((y + 9))")
done
convert -seed "$seed" -size 2480x3508 'xc:#f2f0ea' -attenuate 0.2 +noise Gaussian -fill black "${draw[@]}" "$file"
