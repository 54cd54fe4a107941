#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, stopped afterwards.
#   with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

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
DISPLAY=":$display" "$@"
