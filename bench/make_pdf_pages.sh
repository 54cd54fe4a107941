#!/usr/bin/env bash
# Writes the two PDFs of scans that --find is timed on, each of 40 A4 pages
# at 300 dpi: paper of #f2f0ea with Gaussian noise (made once, as
# make_imagemagick_page.sh makes it) and on each page twelve black 10 x 10
# squares of its own:
#   jpeg_scans.pdf  each page a JPEG (quality 90), as a phone app or an
#                   office scanner writes colour scans;
#   g4_scans.pdf    each page black and white (the paper thresholded away),
#                   CCITT Group 4, as a scanner's document mode writes them.
# img2pdf wraps the JPEG and G4 data without decoding it. Prints the
# commands to time: goals, on 2 cores, 1,200 JPEG pages a minute and 1,500
# G4 pages a minute in one --find.
#   make_pdf_pages.sh [FOLDER] [PROGRAM]   FOLDER: build/bench-pdf
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-build/bench-pdf}
program=${2:-build/app/blacksquares}
mkdir -p "$folder"
[ -s "$folder/paper.png" ] ||
  convert -seed 1 -size 2480x3508 'xc:#f2f0ea' -attenuate 0.2 +noise Gaussian -depth 8 "$folder/paper.png"
for i in $(seq -w 1 40); do
  [ -s "$folder/page$i.jpg" ] && [ -s "$folder/page$i.tif" ] || echo "$i"
done | xargs -r -P "$(nproc)" -I{} bash -c '
  folder=$1 seed=$((10#$2)) draw=()
  for k in $(seq 0 11); do
    x=$(((seed * 7919 + k * 104729) % 2400 + 40)) y=$(((seed * 6151 + k * 15485863) % 3400 + 50))
    draw+=(-draw "rectangle $x,$y $((x + 9)),$((y + 9))")
  done
  convert "$folder/paper.png" -fill black "${draw[@]}" -quality 90 "$folder/page$2.jpg"
  convert "$folder/paper.png" -fill black "${draw[@]}" -threshold 50% -monochrome -compress Group4 "$folder/page$2.tif"' \
  _ "$folder" {}
/usr/bin/python3 - "$folder" <<'PY'
import sys, img2pdf
folder = sys.argv[1]
for name, kind in (('jpeg_scans.pdf', 'jpg'), ('g4_scans.pdf', 'tif')):
    pages = ['%s/page%02d.%s' % (folder, i, kind) for i in range(1, 41)]
    open('%s/%s' % (folder, name), 'wb').write(img2pdf.convert(pages))
PY
echo "time: $program --find --jobs 2 $folder/jpeg_scans.pdf >/dev/null   # goal: 40 pages in 2.0 s or less"
echo "time: $program --find --jobs 2 $folder/g4_scans.pdf >/dev/null     # goal: 40 pages in 1.6 s or less"
