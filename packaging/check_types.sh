#!/usr/bin/env bash
# Checks that the program reads each picture type it is said to open: a
# sample of each type in samples/ (a 10 x 10 black square at 1,1 on white),
# named after its MIME type, must be read and the square found. The desktop
# entry names no types (see blacksquares.desktop's comment in
# packaging/CMakeLists.txt); the README's list of formats follows this one.
#   check_types.sh PROGRAM SAMPLES_DIR
set -uo pipefail
program=$1 samples=$2
shopt -s nullglob
files=("$samples"/image-*)
[ ${#files[@]} -gt 0 ] || { echo "FAIL: no samples in $samples" >&2; exit 1; }
failed=0
for sample in "${files[@]}"; do
  # JPEG's black is only nearly black.
  found=$("$program" --find --black-below 100 "$sample" 2>/dev/null)
  if [ "$found" != "1,1" ]; then
    echo "FAIL: ${sample##*/}: found \"$found\", not 1,1; $("$program" --find "$sample" 2>&1 >/dev/null)" >&2
    failed=1
  fi
done
exit "$failed"
