#!/usr/bin/env bash
# Makes the Debian package (scripts/package.sh) from a built tree and checks
# it: exactly the files it should hold, its dependencies found, lintian's
# errors and warnings (none may apply), the desktop entry and AppStream
# metadata valid, the man page rendered without a warning and covering every
# option and the many-picture run, each icon the size its folder says.
#   check-package.sh [BUILD_DIR]    build/ by default, as scripts/test.sh leaves it
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(scripts/package.sh "${1:-build}")
failed=0
Fail() { echo "FAIL: $*" >&2; failed=1; }

expected=(
  ./usr/bin/blacksquares
  ./usr/share/applications/blacksquares.desktop
  ./usr/share/doc/blacksquares/copyright
  ./usr/share/doc/blacksquares/changelog.gz
  ./usr/share/icons/hicolor/scalable/apps/blacksquares.svg
  ./usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256}/apps/blacksquares.png
  './usr/share/metainfo/*.metainfo.xml'
  ./usr/share/man/man1/blacksquares.1.gz
)
declare -A matches=()
files=()
while read -r mode _ _ _ _ path _; do
  if [ "${mode:0:1}" = d ]; then continue; fi
  files+=("$path")
  hit=
  for pattern in "${expected[@]}"; do
    # shellcheck disable=SC2053 # the patterns are globs
    if [[ $path == $pattern ]]; then hit=$pattern; matches[$pattern]=$((${matches[$pattern]:-0} + 1)); fi
  done
  [ -n "$hit" ] || Fail "the package holds $path, which it should not"
done < <(dpkg-deb -c "$deb")
for pattern in "${expected[@]}"; do
  [ "${matches[$pattern]:-0}" -eq 1 ] || Fail "the package should hold one $pattern, not ${matches[$pattern]:-0}"
done
while read -r mode _ _ _ _ path _; do
  [ "${mode:0:1}" = d ] || continue
  used=
  for file in "${files[@]}"; do [[ $file != "$path"* ]] || used=1; done
  [ -n "$used" ] || Fail "the package holds the empty folder $path"
done < <(dpkg-deb -c "$deb")
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || Fail "dpkg-shlibdeps found no Qt in the dependencies"

# lintian: no error or warning; its notes (I:) are shown, and each is
# answered in docs/testing.md.
lintian --version
as_root=()
[ "$(id -u)" -ne 0 ] || as_root=(--allow-root)  # CI runs as root; lintian would say so on every run
said=$(lintian "${as_root[@]}" --display-info --fail-on error,warning "$deb" 2>&1) || Fail "lintian: $said"
[ -z "$said" ] || printf '%s\n' "$said"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"

desktop=$tree/usr/share/applications/blacksquares.desktop
said=$(desktop-file-validate "$desktop" 2>&1) || Fail "desktop-file-validate: $said"
[ -z "$said" ] || Fail "desktop-file-validate: $said"
grep -qx 'Exec=blacksquares %f' "$desktop" || Fail "the desktop entry does not pass the file it opens"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$tree/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || Fail "the desktop entry's icon \"$icon\" is not installed"
appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
  Fail "appstreamcli validate: $(appstreamcli validate --no-net "$tree"/usr/share/metainfo/*.metainfo.xml)"
appstreamcli validate-tree --no-net "$tree" >/dev/null ||
  Fail "appstreamcli validate-tree: $(appstreamcli validate-tree --no-net "$tree")"

for size in 16 22 24 32 48 64 128 256; do
  file -b "$tree/usr/share/icons/hicolor/${size}x$size/apps/blacksquares.png" | grep -q "PNG image data, $size x $size," ||
    Fail "the ${size}x$size icon is not a $size x $size PNG"
done

man=$tree/usr/share/man/man1/blacksquares.1.gz
said=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
[ -z "$said" ] || Fail "man: $said"
said=$(zcat "$man" | groff -ww -z -man 2>&1)
[ -z "$said" ] || Fail "groff: $said"
page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man" 2>/dev/null)
for option in $("$tree/usr/bin/blacksquares" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u) 'EXIT STATUS' \
    'find --format csv' 'find --format json --jobs'; do
  grep -qF -- "$option" <<<"$page" || Fail "the man page does not mention $option"
done

[ "$failed" -eq 0 ] || exit 1
echo "Package checked: $deb"
