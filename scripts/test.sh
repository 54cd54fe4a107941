#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the core
# and window tests (window tests on a real X server, Xvfb, bare and under a
# window manager) and the Debian
# package made from that build (scripts/check-package.sh); the tests again
# under AddressSanitizer and UndefinedBehaviorSanitizer; then the fuzz
# targets (clang's libFuzzer) for a bounded time, and their corpora replayed,
# while the clean-root tests run beside them (scripts/package-install-test.sh:
# the package, and the run command, each in a clean Debian 12 root).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh

# Tests and benchmarks on, whatever a first scripts/run.sh left in build/.
cmake -S . -B build -DBLACKSQUARES_WERROR=ON -DBUILD_TESTING=ON -DBLACKSQUARES_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
# A failing test's whole output goes to the log, not its first 300 KB.
scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb ctest --test-dir build --output-on-failure --test-output-size-failed 16777216 -j "$jobs"
# The window tests again under a window manager, which frames, places and
# focuses windows as a desktop does.
scripts/with-xvfb.sh --window-manager env QT_QPA_PLATFORM=xcb ctest --test-dir build -L window --output-on-failure --test-output-size-failed 16777216 -j "$jobs"
# The Debian package made from that build, and its files checked.
scripts/check-package.sh build

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLACKSQUARES_SANITIZE=ON \
  -DBLACKSQUARES_BENCH=OFF -DBLACKSQUARES_WERROR=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
LSAN_OPTIONS="suppressions=$PWD/tests/window/lsan.supp:print_suppressions=0" \
  scripts/with-xvfb.sh env QT_QPA_PLATFORM=xcb ctest --test-dir build-sanitize --output-on-failure --test-output-size-failed 16777216 -j "$jobs"

# The clean-root tests wait mostly for apt and the mirror, and fuzzing keeps
# one processor busy at a time: they run together. Their output follows.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
clean_root_log=$(mktemp)
"${as_root[@]}" scripts/package-install-test.sh build/blacksquares_*.deb >"$clean_root_log" 2>&1 &
clean_root=$!
# Waits for them, also when a fuzz step fails, and shows what they said.
FinishCleanRoot() {
  [ -n "$clean_root" ] || return 0
  local status=0
  wait "$clean_root" || status=$?
  clean_root=
  cat "$clean_root_log"
  rm -f "$clean_root_log"
  return "$status"
}
trap 'FinishCleanRoot || true' EXIT

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLACKSQUARES_FUZZ=ON \
  -DBUILD_TESTING=OFF -DBLACKSQUARES_UI=OFF -DBLACKSQUARES_BENCH=OFF -DBLACKSQUARES_WERROR=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
scripts/fuzz.sh 30
ctest --test-dir build-fuzz --output-on-failure

FinishCleanRoot
