#!/bin/sh
# Prints which application opens each MIME type named by default, as GLib
# (`gio mime`, what file managers and `gio open` use) and xdg-mime
# (`xdg-open`) answer, one line a type: TYPE GIO XDG-MIME, "-" for none.
# Runs inside the clean root of scripts/package-install-test.sh.
#   mime-defaults.sh TYPE...
for type in "$@"; do
  gio=$(gio mime "$type" 2>/dev/null | sed -n 's/^Default application for .*: //p')
  xdg=$(xdg-mime query default "$type" 2>/dev/null)
  echo "$type ${gio:--} ${xdg:--}"
done
