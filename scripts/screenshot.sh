#!/usr/bin/env bash
# Regenerates the pictures of the window in the README: docs/screenshot.png,
# the window at start, and docs/outlined.png, found squares outlined.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs
env -u DISPLAY -u WAYLAND_DISPLAY SCREENSHOT="$PWD/docs/screenshot.png" scripts/run.sh
cmake --build build -j "$(nproc)" --target outline_screenshot
scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb build/tools/outline_screenshot "$PWD/docs/outlined.png"
echo "Screenshot with outlines: docs/outlined.png"
