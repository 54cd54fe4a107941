#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ for SECONDS (default 30) each, from
# its committed corpus. New inputs go to a scratch folder, so the committed
# corpus changes only by hand: when a target fails, the input it saved (the
# path is printed) belongs in tests/formats/fuzz/corpus/<target>/.
#   fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for corpus in tests/formats/fuzz/corpus/*/; do
  name=$(basename "$corpus")
  target="build-fuzz/tests/formats/fuzz/${name}_fuzzer"
  mkdir -p "$scratch/$name" "$scratch/failed"
  echo "Fuzzing $name for $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$scratch/failed/" "$scratch/$name" "$corpus" 2>"$scratch/$name.log"; then
    tail -n 40 "$scratch/$name.log" >&2
    kept=$(mktemp -d)
    cp "$scratch/failed/"* "$kept/" 2>/dev/null || true
    echo "$name failed; the input that failed is kept in $kept: add it to $corpus" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$scratch/$name.log" || true
done
