#!/usr/bin/env bash
# Installs what building and running the program need (nothing for tests,
# fuzzing, benchmarks or packaging), builds it in build/ and opens its window.
# A first build leaves the tests and benchmarks out; a build/ that
# scripts/test.sh configured keeps its settings. Afterwards
# `cmake --install build --prefix ~/.local` installs what the package holds.
# With no display at all it runs the program on a virtual X display instead
# and saves a screenshot of the window, so that a headless machine still
# shows it start.
set -euo pipefail
cd "$(dirname "$0")/.."

headless=
[ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || headless=1
scripts/install-deps.sh run ${headless:+xvfb}
if [ -f build/CMakeCache.txt ]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DBUILD_TESTING=OFF -DBLACKSQUARES_BENCH=OFF >/dev/null
fi
cmake --build build -j "$(nproc)"

if [ -z "$headless" ]; then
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
