#!/usr/bin/env bash
# Checks that the program reads each picture type its desktop entry offers
# to open: a sample of each type in samples/ (a 10 x 10 black square at 1,1
# on white), named after the type, must be read and the square found.
#   check_types.sh PROGRAM DESKTOP_FILE SAMPLES_DIR
set -uo pipefail
program=$1 desktop=$2 samples=$3
types=$(sed -n 's/^MimeType=//p' "$desktop" | tr ';' '\n' | grep .)
[ -n "$types" ] || { echo "FAIL: $desktop offers no picture types" >&2; exit 1; }
failed=0
for type in $types; do
  shopt -s nullglob
  sample=("$samples/${type//\//-}".*)
  if [ ${#sample[@]} -ne 1 ]; then
    echo "FAIL: no sample of $type in $samples" >&2; failed=1; continue
  fi
  # JPEG's black is only nearly black.
  found=$("$program" --find --black-below 100 "${sample[0]}" 2>/dev/null)
  if [ "$found" != "1,1" ]; then
    echo "FAIL: $type (${sample[0]##*/}): found \"$found\", not 1,1; $("$program" --find "${sample[0]}" 2>&1 >/dev/null)" >&2
    failed=1
  fi
done
exit "$failed"
