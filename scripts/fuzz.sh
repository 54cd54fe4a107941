#!/usr/bin/env bash
# Runs every fuzz target of build-fuzz/ for SECONDS (default 30) each, from
# the shared seeds and the target's own folder of inputs that once made it
# fail. New inputs go to a scratch folder, so the committed corpus changes
# only by hand: when a target fails, the input it saved (the path is
# printed) belongs in tests/formats/fuzz/corpus/<name>/, <name> being the
# target's name without "_fuzzer".
#   fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
corpus=tests/formats/fuzz/corpus

build=build-fuzz/tests/formats/fuzz
if [ ! -f "$build/fuzz_targets.txt" ]; then
  echo "no fuzz targets in build-fuzz/: build them first (see scripts/test.sh)" >&2
  exit 1
fi
mapfile -t names < "$build/fuzz_targets.txt"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for name in "${names[@]}"; do
  target="$build/${name}_fuzzer"
  corpora=("$corpus/seeds")
  [ -d "$corpus/$name" ] && corpora+=("$corpus/$name")
  mkdir -p "$scratch/$name" "$scratch/failed"
  echo "Fuzzing $name for $seconds s"
  if ! "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$scratch/failed/" "$scratch/$name" "${corpora[@]}" 2>"$scratch/$name.log"; then
    tail -n 40 "$scratch/$name.log" >&2
    kept=$(mktemp -d)
    cp "$scratch/failed/"* "$kept/" 2>/dev/null || true
    echo "$name failed; the input that failed is kept in $kept: add it to $corpus/$name/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$scratch/$name.log" || true
done
