#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, stopped afterwards.
#   with-xvfb.sh COMMAND [ARG...]
set -euo pipefail

fifo=$(mktemp -u)
mkfifo "$fifo"
# -displayfd: the server picks a free display number and writes it back.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$fifo"' EXIT
read -r -t 30 display <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
