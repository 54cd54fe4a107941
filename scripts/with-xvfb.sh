#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, stopped afterwards.
#   with-xvfb.sh [--window-manager] COMMAND [ARG...]
# With --window-manager, openbox manages the display's windows first, as a
# desktop's window manager does (frames, placement, focus).
set -euo pipefail
window_manager=
if [ "${1:-}" = --window-manager ]; then window_manager=1; shift; fi

scratch=$(mktemp -d)
fifo="$scratch/display"
mkfifo "$fifo"
# Qt wants a private runtime folder; a bare root shell often has none.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR="$scratch"
fi
# -displayfd: the server picks a free display number and writes it back.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$scratch"' EXIT
read -r -t 30 display <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
if [ -n "$window_manager" ]; then
  # openbox runs its --startup command once it manages the screen.
  mkfifo "$scratch/managing"
  openbox --startup "sh -c 'echo >$scratch/managing'" >/dev/null 2>&1 &
  manager=$!
  trap 'kill $manager 2>/dev/null; wait $manager 2>/dev/null; kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$scratch"' EXIT
  read -r -t 30 <"$scratch/managing" || { echo "openbox did not start" >&2; exit 1; }
fi
"$@"
