#!/usr/bin/env bash
# Times opening and searching picture files, whole process against whole
# process: `blacksquares --find FILE` beside bench/opencv_find (OpenCV's
# imread, inRange, a 10 x 10 erosion and findNonZero, one thread), on the
# same files, in pairs whose order alternates. Prints a table of medians,
# the median of the pairs' ratios, and each side's peak memory.
#   bench-open.sh [RUNS [FILE...]]    RUNS pairs per file (default 7), of
#                                     the FILEs named (default all)
# BUILD_DIR (default build) names the build to time, configured with
# -DBLACKSQUARES_BENCH=ON: two builds, say before and after a change, are
# timed on the same pictures when the second's bench-pictures is a link to
# the first's. Then the floors of the PNGs timed (bench/picture_floors):
# their inflate alone, a memcpy of the picture's words, and the first touch
# of the picture's memory. The pictures are made once, in BUILD_DIR/bench-pictures/: by
# make_bench_pictures (OpenCV's writer), make_tiled_picture (Qt's) and
# ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
shift || true
only=("$@")
build=${BUILD_DIR:-build}

cmake --build "$build" -j "$(nproc)" --target blacksquares opencv_find make_bench_pictures make_tiled_picture picture_floors >/dev/null
pictures=$build/bench-pictures
mkdir -p "$pictures"
[ -f "$pictures/a4_page.jpg" ] || "$build"/bench/make_bench_pictures "$pictures" >/dev/null
[ -f "$pictures/tiled_100mp.png" ] || "$build"/bench/make_tiled_picture "$pictures/tiled_100mp.png" >/dev/null
[ -f "$pictures/imagemagick_page.png" ] || bench/make_imagemagick_page.sh "$pictures/imagemagick_page.png" 1
[ -f "$pictures/imagemagick_page8.png" ] || bench/make_imagemagick_page.sh "$pictures/imagemagick_page8.png" 1 8
# The 8-bit page as ImageMagick writes it as JPEG (quality 92, its default).
[ -f "$pictures/imagemagick_page8.jpg" ] || convert "$pictures/imagemagick_page8.png" "$pictures/imagemagick_page8.jpg"
# The 100-megapixel picture as ImageMagick writes it: 8-bit RGB, libpng
# choosing each row's filter.
[ -f "$pictures/squares_100mp_imagemagick.png" ] ||
  convert "$pictures/squares_100mp.bmp" "PNG24:$pictures/squares_100mp_imagemagick.png"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# One timed run: appends "seconds peak-KiB" to a file.
timed() {
  local out=$1
  shift
  /usr/bin/time -f '%e %M' -a -o "$out" "$@" >/dev/null 2>"$scratch/stderr" ||
    { cat "$scratch/stderr" >&2; exit 1; }
}

echo "| picture | blacksquares | OpenCV | ratio | peak, blacksquares | peak, OpenCV | goal |"
echo "|---|---|---|---|---|---|---|"
while IFS='|' read -r file options goal; do
  if ((${#only[@]})) && ! printf '%s\n' "${only[@]}" | grep -qxF "$file"; then continue; fi
  : >"$scratch/ours"
  : >"$scratch/peer"
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086 # options are words
    if ((i % 2 == 0)); then
      timed "$scratch/ours" env QT_QPA_PLATFORM=offscreen "$build"/app/blacksquares --find "$pictures/$file" $options
      timed "$scratch/peer" "$build"/bench/opencv_find $options "$pictures/$file"
    else
      timed "$scratch/peer" "$build"/bench/opencv_find $options "$pictures/$file"
      timed "$scratch/ours" env QT_QPA_PLATFORM=offscreen "$build"/app/blacksquares --find "$pictures/$file" $options
    fi
  done
  /usr/bin/python3 - "$scratch/ours" "$scratch/peer" "$file${options:+ $options}" "$goal" <<'PY'
import statistics, sys
def runs(path):
    return [tuple(map(float, line.split())) for line in open(path) if line.strip() and line[0].isdigit()]
ours, peer = runs(sys.argv[1]), runs(sys.argv[2])
ratio = statistics.median(o[0] / p[0] for o, p in zip(ours, peer))
median = lambda rows, k: statistics.median(r[k] for r in rows)
print(f"| `{sys.argv[3]}` | {median(ours, 0):.2f} s | {median(peer, 0):.2f} s | **{ratio:.2f}×** "
      f"| {max(r[1] for r in ours) / 1024:.0f} MiB | {max(r[1] for r in peer) / 1024:.0f} MiB | ≤ {sys.argv[4]}× |")
PY
done <<'CASES'
squares_100mp.bmp||0.35
squares_100mp.png||0.6
squares_100mp_imagemagick.png||0.45
tiled_100mp.png||0.6
a4_page.png||0.6
imagemagick_page8.png||0.35
imagemagick_page.png||0.6
imagemagick_page8.jpg|--black-below 60|0.4
a4_page.jpg|--black-below 60|0.9
CASES

echo
pngs=()
for file in squares_100mp.png squares_100mp_imagemagick.png tiled_100mp.png a4_page.png imagemagick_page8.png imagemagick_page.png; do
  if ((${#only[@]} == 0)) || printf '%s\n' "${only[@]}" | grep -qxF "$file"; then pngs+=("$pictures/$file"); fi
done
((${#pngs[@]} == 0)) || "$build"/bench/picture_floors "$runs" "${pngs[@]}"
