#!/usr/bin/env bash
# Installs what the benchmarks need (OpenCV for the search's peer, matplotlib
# for the plot), builds them in Release, runs them with repetitions in
# random interleaving, and draws docs/scan_times.png from the results; then
# times opening picture files against OpenCV (scripts/bench-open.sh).
#   bench.sh [FILTER]    FILTER: a Google Benchmark regular expression
#   bench.sh open        only the opening of picture files
#   bench.sh batch       only --find over many pages (see the end)
#   bench.sh documents   only --find over scanned documents (TIFF)
# The results (JSON) stay in build/bench-results/.
set -euo pipefail
cd "$(dirname "$0")/.."
filter=${1:-.}

scripts/install-deps.sh run bench
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBLACKSQUARES_BENCH=ON >/dev/null
[ "$filter" = open ] && exec scripts/bench-open.sh
[ "$filter" = batch ] && exec scripts/bench-batch.sh
[ "$filter" = documents ] && exec scripts/bench-documents.sh
cmake --build build -j "$(nproc)" --target scan_benchmark memo_benchmark view_benchmark

results=build/bench-results
mkdir -p "$results"
flags=(--benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
       --benchmark_report_aggregates_only=true --benchmark_filter="$filter")
build/bench/scan_benchmark "${flags[@]}" --benchmark_out="$results/scan.json" --benchmark_out_format=json
QT_QPA_PLATFORM=offscreen build/bench/memo_benchmark "${flags[@]}" \
  --benchmark_out="$results/memo.json" --benchmark_out_format=json
build/bench/view_benchmark "${flags[@]}" --benchmark_out="$results/view.json" --benchmark_out_format=json
# Debian's own Python, where python3-matplotlib is installed.
/usr/bin/python3 scripts/plot_scan_times.py "$results/scan.json" docs/scan_times.png
echo "Plot: docs/scan_times.png"

# Opening picture files, whole process, against OpenCV.
scripts/bench-open.sh

# --find over many pages at once, against a loop of one-page runs.
scripts/bench-batch.sh

# --find over documents of many pages, and a document's page against PNG.
scripts/bench-documents.sh
