#!/usr/bin/env bash
# Writes an A4 page at 300 dpi as ImageMagick writes a scan: paper of
# #f2f0ea with Gaussian noise in every channel and twelve black 10 x 10
# squares. At depth 16 (the default) with ImageMagick's own PNG defaults
# (16-bit samples with alpha, each row's filter chosen by libpng, zlib at
# level 7); at depth 8 as 8-bit RGB (`-depth 8 -type TrueColor`), as
# scanners and most programs write. For timing the opening of such files
# (scripts/bench-open.sh, scripts/bench-batch.sh).
#   make_imagemagick_page.sh FILE.png SEED [DEPTH]    DEPTH: 16 or 8
set -euo pipefail
file=$1 seed=$2 depth=${3:-16}
draw=()
for k in $(seq 0 11); do
  x=$(((seed * 7919 + k * 104729) % 2400 + 40)) y=$(((seed * 6151 + k * 15485863) % 3400 + 50))
  draw+=(-draw "rectangle $x,$y $((x + 9)),$((y + 9))")
done
case $depth in
16) samples=() ;;
8) samples=(-depth 8 -type TrueColor) ;;
*) echo "make_imagemagick_page.sh: depth $depth is neither 16 nor 8" >&2; exit 2 ;;
esac
convert -seed "$seed" -size 2480x3508 'xc:#f2f0ea' -attenuate 0.2 +noise Gaussian -fill black "${draw[@]}" "${samples[@]}" "$file"
