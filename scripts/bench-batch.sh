#!/usr/bin/env bash
# --find over many pictures in one command: 40 A4 pages at 300 dpi
# (2480 x 3508 with scanner noise, PNG), written by Qt (8-bit colour), by
# ImageMagick at its defaults (16-bit colour and alpha) and by ImageMagick
# as scanners write them (8-bit colour: 40 copies of one page), each set
# searched by one command and by a shell loop of one-page runs, in turn,
# five times each; then the
# cost of --marked (every page also written marked up as PNG) against --find
# alone; then the peak memory of --jobs 1 and 2 over 100-megapixel pictures.
#   bench-batch.sh [RUNS]    RUNS: rounds of each way (5)
# Prints medians: pages a minute, the ratios, peak memory against the goal
# N x 4.5 bytes a pixel + 40 MiB. BUILD_DIR (default build) names the
# build to time, made a Release build with the benchmarks if it is not
# one; the pages stay in BUILD_DIR/bench-pages/ (a link to another
# build's times two builds on the same pages).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${BUILD_DIR:-build}

scripts/install-deps.sh run bench
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -DCMAKE_BUILD_TYPE=Release -DBLACKSQUARES_BENCH=ON "$build" >/dev/null  # its own sources
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBLACKSQUARES_BENCH=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target blacksquares make_scan_page >/dev/null
program=$build/app/blacksquares
pages=$build/bench-pages
mkdir -p "$pages"
for i in $(seq -w 1 40); do
  [ -s "$pages/page$i.png" ] || echo "$pages/page$i.png $i"
done | xargs -r -n 2 -P "$(nproc)" "$build"/bench/make_scan_page
for i in $(seq -w 1 40); do
  [ -s "$pages/imagemagick$i.png" ] || echo "$pages/imagemagick$i.png $((10#$i))"
done | xargs -r -n 2 -P "$(nproc)" bench/make_imagemagick_page.sh
[ -s "$pages/imagemagick8_01.png" ] || bench/make_imagemagick_page.sh "$pages/imagemagick8_01.png" 1 8
for i in $(seq -w 2 40); do
  [ -s "$pages/imagemagick8_$i.png" ] || cp "$pages/imagemagick8_01.png" "$pages/imagemagick8_$i.png"
done
for i in 1 2 3 4; do
  [ -s "$pages/large$i.png" ] || echo "$pages/large$i.png $i 10000 10000 0"
done | xargs -r -n 5 -P 2 "$build"/bench/make_scan_page

calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# Wall-clock seconds, and processor seconds (user + system) of the run and
# all it started: on a machine busy with other work the wall clock shows
# that work too, the processor time does not.
timed() { /usr/bin/time -f '%e %U %S' -o "$timing" "$@" >/dev/null 2>&1; read -r wall user system <"$timing"; }
timing=$(mktemp)
trap 'rm -f "$timing"' EXIT
load=$(cut -d' ' -f1-3 /proc/loadavg)
m() { printf '%s\n' "$@" | median; }
echo "load average at the start: $load, processors: $(nproc)"
# One command against a loop of one-page runs over the pages named, and
# the goal of pages a minute.
batch_against_loop() {
  local name=$1 goal=$2
  shift 2
  local batchWall=() batchCpu=() loopWall=() loopCpu=()
  for _ in $(seq "$runs"); do
    timed "$program" --find "$@"
    batchWall+=("$wall") batchCpu+=("$(calc "$user + $system")")
    timed bash -c 'for page in "$@"; do "$0" --find "$page"; done' "$program" "$@"
    loopWall+=("$wall") loopCpu+=("$(calc "$user + $system")")
  done
  local bw bc lw lc
  bw=$(m "${batchWall[@]}") bc=$(m "${batchCpu[@]}") lw=$(m "${loopWall[@]}") lc=$(m "${loopCpu[@]}")
  echo "$name:"
  printf '  one command, %d pages:  %6.2f s  %5.0f pages a minute (goal %d), %.3f processor-s a page\n' \
    $# "$bw" "$(calc "60 * $# / $bw")" "$goal" "$(calc "$bc / $#")"
  printf '  loop of one-page runs:  %6.2f s  %5.0f pages a minute, %.3f processor-s a page\n' \
    "$lw" "$(calc "60 * $# / $lw")" "$(calc "$lc / $#")"
  printf '  one command is %.2fx the loop (goal 2x)\n' "$(calc "$lw / $bw")"
}
batch_against_loop "pages written by Qt (8-bit RGB)" 600 "$pages"/page*.png
batch_against_loop "pages written by ImageMagick (8-bit RGB, one page 40 times)" 1200 "$pages"/imagemagick8_*.png
batch_against_loop "pages written by ImageMagick (16-bit RGBA)" 650 "$pages"/imagemagick[0-9][0-9].png

# --marked: the same pages, each also written with its squares outlined.
marked=$(mktemp -d)
trap 'rm -f "$timing"; rm -rf "$marked"' EXIT
findWall=() findCpu=() markedWall=() markedCpu=()
for _ in $(seq "$runs"); do
  timed "$program" --find "$pages"/page*.png
  findWall+=("$wall") findCpu+=("$(calc "$user + $system")")
  rm -rf "${marked:?}"/*  # each run writes its pages afresh, not beside the last run's
  timed "$program" --find --marked "$marked" "$pages"/page*.png
  markedWall+=("$wall") markedCpu+=("$(calc "$user + $system")")
done
fw=$(m "${findWall[@]}") fc=$(m "${findCpu[@]}") mw=$(m "${markedWall[@]}") mc=$(m "${markedCpu[@]}")
printf -- '--marked over 40 pages: %6.2f s against %.2f s for --find alone: %.2fx (processor time %.2fx; goal 1.5x)\n' \
  "$mw" "$fw" "$(calc "$mw / $fw")" "$(calc "$mc / $fc")"
printf '  marked pages: %d MiB, the pages themselves %d MiB\n' "$(du -sm "$marked" | cut -f1)" "$(du -smc "$pages"/page*.png | tail -1 | cut -f1)"

for jobs in 1 2; do
  peak=$(/usr/bin/time -v "$program" --find --jobs "$jobs" "$pages"/large*.png 2>&1 >/dev/null |
         awk -F: '/Maximum resident set size/ { print $2 }')
  printf -- '--jobs %d over four 100-megapixel pages: peak %4.0f MiB (goal %4.0f MiB)\n' "$jobs" \
    "$(calc "$peak / 1024")" "$(calc "$jobs * 4.5 * 100000000 / 1048576 + 40")"
done
