#!/usr/bin/env bash
# The cost of --marked: 40 A4 pages at 300 dpi (2480 x 3508 with scanner
# noise, PNG) searched by --find alone and by --find --marked (every page
# also written with its squares outlined), in turn, RUNS times each.
#   bench-marked.sh [RUNS]    RUNS: paired rounds (5)
# Prints each round's pair and the median of the ratios, by wall clock and
# by processor time (user + system, which other work on a busy machine does
# not add to); the goal is 1.5x. The pages stay in build/bench-pages/.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}

scripts/install-deps.sh run bench
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBLACKSQUARES_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target blacksquares make_scan_page >/dev/null
program=build/app/blacksquares
pages=build/bench-pages
mkdir -p "$pages"
for i in $(seq -w 1 40); do
  [ -s "$pages/page$i.png" ] || echo "$pages/page$i.png $i"
done | xargs -r -n 2 -P "$(nproc)" build/bench/make_scan_page

timing=$(mktemp)
marked=$(mktemp -d)
trap 'rm -f "$timing"; rm -rf "$marked"' EXIT
calc() { awk "BEGIN { print $1 }"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
timed() { /usr/bin/time -f '%e %U %S' -o "$timing" "$@" >/dev/null 2>&1; read -r wall user system <"$timing"; }
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg), processors: $(nproc)"
wallRatios=() cpuRatios=()
for round in $(seq "$runs"); do
  timed "$program" --find --quiet "$pages"/page*.png
  fw=$wall fc=$(calc "$user + $system")
  rm -rf "${marked:?}"/*
  timed "$program" --find --quiet --marked "$marked" "$pages"/page*.png
  mw=$wall mc=$(calc "$user + $system")
  wallRatios+=("$(calc "$mw / $fw")") cpuRatios+=("$(calc "$mc / $fc")")
  printf 'round %d: --find %6.2f s (%.2f processor-s), --marked %6.2f s (%.2f processor-s)\n' "$round" "$fw" "$fc" "$mw" "$mc"
done
printf -- '--marked against --find over 40 pages, median of %d pairs: %.2fx wall clock, %.2fx processor time (goal 1.5x)\n' \
  "$runs" "$(printf '%s\n' "${wallRatios[@]}" | median)" "$(printf '%s\n' "${cpuRatios[@]}" | median)"
printf '  marked pages: %d MiB, the pages themselves %d MiB\n' "$(du -sm "$marked" | cut -f1)" "$(du -smc "$pages"/page*.png | tail -1 | cut -f1)"
