#!/usr/bin/env bash
# Installs what is missing, builds the program and opens its window. With no
# display at all it runs the program on a virtual X display instead and saves
# a screenshot of the window, so that a headless machine still shows it start.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target blacksquares grab_screen

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/blacksquares
fi

shot="${SCREENSHOT:-$(mktemp -d)/blacksquares.png}"
echo "No display here (neither DISPLAY nor WAYLAND_DISPLAY is set)."
echo "Running the program on a virtual X display (Xvfb) to take a screenshot of its window instead."
scripts/with-xvfb.sh bash -c '
  QT_QPA_PLATFORM=xcb build/app/blacksquares & program=$!
  trap "kill $program 2>/dev/null; wait $program 2>/dev/null" EXIT
  # With no window manager the window stands exactly where it asks to: (182, 98).
  build/tools/grab_screen "$1" 182 98 1071 646
' run "$shot"
echo "Screenshot of the window: $shot"
