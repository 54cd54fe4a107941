#!/usr/bin/env bash
# Regenerates the pictures of the window in the README: docs/screenshot.png,
# the window at start; docs/outlined.png, found squares outlined; and
# docs/opened.png, the window on an opened picture.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs
env -u DISPLAY -u WAYLAND_DISPLAY SCREENSHOT="$PWD/docs/screenshot.png" scripts/run.sh
cmake --build build -j "$(nproc)" --target outline_screenshot
scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb build/tools/outline_screenshot "$PWD/docs/outlined.png"
echo "Screenshot with outlines: docs/outlined.png"

# The window on an opened picture: one the program itself saved, with squares,
# opened with three more placed by the same seed.
picture="$(mktemp -d)/squares.png"
build/app/blacksquares --save "$picture" --place 40 --seed 11
scripts/with-xvfb.sh bash -c '
  QT_QPA_PLATFORM=xcb build/app/blacksquares --place 3 --seed 2 "$1" & program=$!
  trap "kill $program 2>/dev/null; wait $program 2>/dev/null" EXIT
  build/tools/grab_screen "$2" 182 98 1071 646
' run "$picture" "$PWD/docs/opened.png"
echo "Screenshot of an opened picture: docs/opened.png"

cmake --build build -j "$(nproc)" --target fit_screenshot
scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb build/tools/fit_screenshot "$PWD/docs/fit.png"
echo "Screenshot of a large picture at fit: docs/fit.png"
