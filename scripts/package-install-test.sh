#!/usr/bin/env bash
# Installs the Debian package with apt in a clean Debian 12 root (made with
# debootstrap from the mirror this machine's apt uses), without recommended
# packages so that its own dependencies must suffice; runs the program there,
# removes the package and what it brought, and checks that nothing is left.
# Needs root (chroot). Takes the .deb, or makes it with scripts/package.sh.
#   package-install-test.sh [PACKAGE.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package-install-test.sh: needs root, for chroot" >&2; exit 1; }
suite=bookworm  # Debian 12

deb=${1:-$(scripts/package.sh)}
deb=$(realpath "$deb")
command -v debootstrap >/dev/null || scripts/install-deps.sh chroot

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
[ -n "$mirror" ] || { echo "package-install-test.sh: apt has no source for $suite here" >&2; exit 1; }

root=$(mktemp -d)
chmod 755 "$root"  # apt downloads as the user _apt
# Nothing is mounted in the root: apt, dpkg and the program need no /proc.
trap 'rm -rf --one-file-system "$root" "$root.log"' EXIT
InRoot() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

start=$SECONDS
echo "Making a clean $suite root"
Quietly() { "$@" >"$root.log" 2>&1 || { cat "$root.log" >&2; return 1; }; }
Quietly debootstrap --variant=minbase "$suite" "$root" "$mirror"
{
  printf 'Types: deb\nURIs: %s\nSuites: %s %s-updates\nComponents: main\n' "$mirror" "$suite" "$suite"
  [ -z "$security" ] || printf '\nTypes: deb\nURIs: %s\nSuites: %s-security\nComponents: main\n' "$security" "$suite"
} >"$root/etc/apt/sources.list.d/debian.sources"
rm -f "$root/etc/apt/sources.list"
Quietly InRoot apt-get update
echo "  $((SECONDS - start)) s"

# Everything in the root but the package manager's own records and caches,
# and what the system keeps of users its dependencies added and removed.
Snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg \) -prune -o -print |
    grep -vxE '\./etc/(passwd|group|shadow|gshadow)-|\./etc/machine-id' | sort)
}
Snapshot >"$root/tmp/before"

echo "Installing $(basename "$deb") with apt"
cp "$deb" "$root/tmp/"
Quietly InRoot apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")"
echo "  $((SECONDS - start)) s"

mkdir "$root/tmp/run"
found=$(InRoot sh -c 'cd /tmp/run && blacksquares --save t.png --place 3 --seed 9 && blacksquares --find t.png' 2>"$root/tmp/err")
printf '%s\n' "$found" | sed 's/^/  found /'
lines=$(printf '%s\n' "$found" | grep -c .) || true
[ "$lines" -eq 3 ] || { echo "FAIL: --find printed $lines lines, not 3" >&2; cat "$root/tmp/err" >&2; exit 1; }
InRoot dpkg -L blacksquares >"$root/tmp/files"

echo "Removing it"
Quietly InRoot apt-get purge -y blacksquares
Quietly InRoot apt-get autoremove --purge -y
left=$(while read -r path; do [ ! -e "$root$path" ] || [ -d "$root$path" ] || echo "$path"; done <"$root/tmp/files")
[ -z "$left" ] || { echo "FAIL: files of the package left after removal:" >&2; echo "$left" >&2; exit 1; }
Snapshot >"$root/tmp/after"
changed=$(diff "$root/tmp/before" "$root/tmp/after" || true)
[ -z "$changed" ] || { echo "FAIL: the root differs after install and removal:" >&2; echo "$changed" >&2; exit 1; }
echo "Installed, ran and removed cleanly in a clean $suite root: $((SECONDS - start)) s"
