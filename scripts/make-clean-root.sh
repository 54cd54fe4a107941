#!/usr/bin/env bash
# Makes a clean Debian 12 root in ROOT (an empty folder) with debootstrap,
# from the mirror this machine's apt uses, its apt set up for that mirror
# and its package lists fetched. Needs root.
#   make-clean-root.sh ROOT
set -euo pipefail
root=$1
suite=bookworm  # Debian 12

# The mirror for the suite (and for its security updates), as apt is set up
# here: one-line sources.list entries and deb822 .sources files alike.
AptEntries() {
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++; print $i, $(i + 1) }'
  for file in /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] || continue
    awk 'BEGIN { RS = ""; FS = "\n" }
      { types = uris = suites = ""; enabled = 1
        for (f = 1; f <= NF; f++) {
          if ($f ~ /^Types:/) types = $f; else if ($f ~ /^URIs:/) uris = $f
          else if ($f ~ /^Suites:/) suites = $f; else if ($f ~ /^Enabled: *no/) enabled = 0 }
        if (!enabled || types !~ /[ \t]deb([ \t]|$)/) next
        split(uris, u, /[ \t]+/); n = split(suites, s, /[ \t]+/)
        for (k = 2; k <= n; k++) print u[2], s[k] }' "$file"
  done
}
MirrorFor() { AptEntries | awk -v suite="$1" '$2 == suite { print $1; exit }'; }
mirror=$(MirrorFor "$suite")
security=$(MirrorFor "$suite-security")
[ -n "$mirror" ] || { echo "make-clean-root.sh: apt has no source for $suite here" >&2; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
Quietly() { "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }; }
chmod 755 "$root"  # apt downloads as the user _apt
Quietly debootstrap --variant=minbase "$suite" "$root" "$mirror"
{
  printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$suite" "$suite"
  [ -z "$security" ] || printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$suite"
} >"$root/etc/apt/sources.list.d/debian.sources"
rm -f "$root/etc/apt/sources.list"
Quietly chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin apt-get update
