#!/usr/bin/env bash
# Regenerates docs/screenshot.png, the picture of the window in the README.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs
env -u DISPLAY -u WAYLAND_DISPLAY SCREENSHOT="$PWD/docs/screenshot.png" scripts/run.sh
