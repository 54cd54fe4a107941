#!/usr/bin/env bash
# Times --find over scanned documents, whole process: documents of many
# pages searched by one command (pages a minute), and single pages of a
# document format against the same page as PNG, in pairs whose order
# alternates (the median of the pairs' ratios).
#   bench-documents.sh [RUNS]    RUNS: runs of each case (default 7)
# BUILD names the build folder (default build), configured here in Release;
# PROGRAM, a program to time instead of the one built there (an earlier
# build's, to compare). The documents are made once, in
# build/bench-pictures/, by bench/make_scan_page (Qt) as scan-like pages,
# ImageMagick, tiffcp and img2pdf.
# Each kind of document is a maker below and a row of a table at the end.
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
runs=${1:-7}
build=${BUILD:-build}

scripts/install-deps.sh run bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBLACKSQUARES_BENCH=ON >/dev/null
if [ -n "${PROGRAM:-}" ]; then
  program=$PROGRAM
  cmake --build "$build" -j "$(nproc)" --target make_scan_page >/dev/null
else
  program=$build/app/blacksquares
  cmake --build "$build" -j "$(nproc)" --target blacksquares make_scan_page >/dev/null
fi
pictures=build/bench-pictures
mkdir -p "$pictures"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- The documents -----------------------------------------------------------

# Scan-like A4 pages at 300 dpi (2480 x 3508, 8-bit colour, scanner noise,
# grey lines of text, 12 black squares), one a seed.
scan_pages() {
  for i in $(seq -w 1 "$1"); do
    [ -s "$pictures/scan$i.png" ] || echo "$pictures/scan$i.png $((10#$i))"
  done | xargs -r -n 2 -P "$(nproc)" "$build/bench/make_scan_page"
}

# 40 of them as one Group 4 TIFF, as a scanner's bilevel pages: ImageMagick
# makes each page black and white (paper white, the black squares black,
# the grey text a halftone of clustered dots, whose runs of a few pixels
# are what strokes of text give the decoder; solid black words would pass
# for squares) and compresses it, 160 KB a page; tiffcp joins them.
# shellcheck disable=SC2016 # the arguments are the inner shell's
make_g4_40_pages() {
  scan_pages 40
  for i in $(seq -w 1 40); do
    echo "$pictures/scan$i.png $scratch/g4_$i.tif"
  done | xargs -r -n 2 -P "$(nproc)" sh -c 'convert "$0" -colorspace Gray -white-threshold 80% \
    -ordered-dither h8x8o -type bilevel -density 300 -units PixelsPerInch -compress Group4 "$1"'
  tiffcp "$scratch"/g4_*.tif "$pictures/g4_40_pages.tif"
}

# One page in colour as ImageMagick writes it LZW-compressed, and the same
# page as ImageMagick writes it as PNG.
make_lzw_rgb_page() {
  scan_pages 1
  convert "$pictures/scan01.png" -type TrueColor -compress LZW "$pictures/lzw_rgb_page.tif"
}
make_png_rgb_page() {
  scan_pages 1
  convert "$pictures/scan01.png" -type TrueColor "$pictures/png_rgb_page.png"
}

# 40 A4 scans in a PDF, each page a JPEG (quality 90) or a Group 4
# picture, wrapped by img2pdf as a scanner's PDF holds them.
make_pdf_scans() {
  bench/make_pdf_pages.sh "$pictures/pdf-pages" "$program" >/dev/null
  ln -f "$pictures/pdf-pages/$1" "$pictures/$1"
}
make_jpeg_scans() { make_pdf_scans jpeg_scans.pdf; }
make_g4_scans() { make_pdf_scans g4_scans.pdf; }

# Makes a document once: make_NAME for NAME.EXT.
document() {
  [ -s "$pictures/$1" ] || "make_${1%.*}" >&2
  echo "$pictures/$1"
}

# --- Timing ------------------------------------------------------------------

calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
m() { printf '%s\n' "$@" | median; }
# One run: sets wall (seconds, to the microsecond), cpu (user + system
# seconds, to the hundredth) and pages (from the run's summary line; 1
# without one). A page refused fails the benchmark.
timed() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S' -o "$scratch/time" "$@" >/dev/null 2>"$scratch/err" || {
    cat "$scratch/err" >&2
    exit 1
  }
  wall=$(calc "$EPOCHREALTIME - $start")
  local user system
  read -r user system <"$scratch/time"
  cpu=$(calc "$user + $system")
  pages=$(sed -n 's/^blacksquares: \([0-9]*\) pictures, .*, \([0-9]*\) failed.*/\1/p' "$scratch/err")
  pages=${pages:-1}
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg), processors: $(nproc)"

# Documents of many pages, one command each: label|document|options|goal in pages a minute.
while IFS='|' read -r label file options goal; do
  path=$(document "$file")
  walls=() cpus=()
  for _ in $(seq "$runs"); do
    # shellcheck disable=SC2086 # options are words
    timed "$program" --find $options "$path"
    walls+=("$wall") cpus+=("$cpu")
  done
  w=$(m "${walls[@]}") c=$(m "${cpus[@]}")
  printf '%s: %d pages in %.2f s: %5.0f pages a minute (goal %d), %.3f processor-s a page\n' \
    "$label" "$pages" "$w" "$(calc "60 * $pages / $w")" "$goal" "$(calc "$c / $pages")"
done <<'MANY'
40-page A4 Group 4 TIFF, --jobs 2|g4_40_pages.tif|--jobs 2|1500
40-page A4 Group 4 PDF, --jobs 2|g4_scans.pdf|--jobs 2|1500
40-page A4 JPEG PDF, --jobs 2 --black-below 60|jpeg_scans.pdf|--jobs 2 --black-below 60|1200
MANY

# One page against the same page as PNG, in pairs: label|document|PNG|goal ratio.
while IFS='|' read -r label file reference goal; do
  ours=$(document "$file") theirs=$(document "$reference")
  ratios=() cpuRatios=() walls=() referenceWalls=()
  for ((i = 0; i < runs; i++)); do
    if ((i % 2 == 0)); then
      timed "$program" --find "$ours"
      w1=$wall c1=$cpu
      timed "$program" --find "$theirs"
    else
      timed "$program" --find "$theirs"
      w2=$wall c2=$cpu
      timed "$program" --find "$ours"
      w1=$wall c1=$cpu wall=$w2 cpu=$c2
    fi
    walls+=("$w1") referenceWalls+=("$wall")
    ratios+=("$(calc "$w1 / $wall")") cpuRatios+=("$(calc "$c1 / $cpu")")
  done
  printf '%s: %.3f s against %.3f s as PNG: %.2fx (processor time %.2fx; goal %sx)\n' "$label" \
    "$(m "${walls[@]}")" "$(m "${referenceWalls[@]}")" "$(m "${ratios[@]}")" "$(m "${cpuRatios[@]}")" "$goal"
done <<'PAIRED'
A4 LZW RGB TIFF page|lzw_rgb_page.tif|png_rgb_page.png|1.2
PAIRED
