#!/usr/bin/env bash
# The clean-root tests, each in a clean Debian 12 root of its own (made once
# by scripts/make-clean-root.sh, then copied):
#  1. The package, installed with apt without recommended packages (its own
#     dependencies must suffice) beside ImageMagick's viewer: the program
#     runs; the application that opens each picture type by default is the
#     same before and after (gio mime, xdg-mime query default); removing the
#     package and what it brought leaves the root as it was.
#  2. The run command: scripts/run.sh on a copy of the sources, with no
#     display; it installs none of the test, fuzz, benchmark or packaging
#     tools; `cmake --install` of the build it made installs the program.
# Needs root (chroot). Takes the .deb, or makes it with scripts/package.sh.
#   package-install-test.sh [PACKAGE.deb]
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "package-install-test.sh: needs root, for chroot" >&2; exit 1; }

deb=${1:-$(scripts/package.sh)}
deb=$(realpath "$deb")
command -v debootstrap >/dev/null || scripts/install-deps.sh chroot
# The types the program reads, from its samples: image-x-portable-anymap.pnm
# is image/x-portable-anymap.
types=()
for sample in packaging/samples/image-*; do
  name=$(basename "${sample%.*}")
  types+=("${name/-//}")
done

scratch=$(mktemp -d)
chmod 755 "$scratch"
root=$scratch/package root2=$scratch/run
Unmount() { ! mountpoint -q "$root2/proc" || umount "$root2/proc"; }
trap 'Unmount; rm -rf --one-file-system "$scratch"' EXIT
InRoot() {
  local dir=$1
  shift
  chroot "$dir" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}
# Runs a command with its output kept in $log, shown only if it fails.
Quietly() { "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }; }
Fail() { echo "FAIL: $*" >&2; exit 1; }

start=$SECONDS
echo "Making a clean Debian 12 root"
mkdir "$root"
scripts/make-clean-root.sh "$root"
cp -a "$root" "$root2"
echo "  $((SECONDS - start)) s"

# Everything in the root but the package manager's own records and caches,
# and what the system keeps of users its dependencies added and removed.
Snapshot() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./var/cache -o -path ./var/log -o -path ./var/lib/apt -o -path ./var/lib/dpkg \) -prune -o -print |
    grep -vxE '\./etc/(passwd|group|shadow|gshadow)-|\./etc/machine-id' | sort)
}

# 1. The package.
PackageTest() {
  local log=$scratch/package.log
  echo "Installing an image viewer (ImageMagick's display) and what asks for defaults"
  Quietly InRoot "$root" apt-get install -y --no-install-recommends imagemagick-6.q16 \
    libglib2.0-bin xdg-utils desktop-file-utils shared-mime-info
  cp scripts/mime-defaults.sh "$root/tmp/"
  InRoot "$root" sh /tmp/mime-defaults.sh "${types[@]}" >"$scratch/before"

  Snapshot >"$scratch/files-before"

  echo "Installing $(basename "$deb") with apt"
  cp "$deb" "$root/tmp/"
  Quietly InRoot "$root" apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")"
  echo "  $((SECONDS - start)) s"

  mkdir "$root/tmp/run"
  found=$(InRoot "$root" sh -c 'cd /tmp/run && blacksquares --save t.png --place 3 --seed 9 && blacksquares --find t.png' 2>"$root/tmp/err")
  printf '%s\n' "$found" | sed 's/^/  found /'
  lines=$(printf '%s\n' "$found" | grep -c .) || true
  [ "$lines" -eq 3 ] || { cat "$root/tmp/err" >&2; Fail "--find printed $lines lines, not 3"; }

  InRoot "$root" sh /tmp/mime-defaults.sh "${types[@]}" >"$scratch/after"
  echo "  Opens by default (gio mime | xdg-mime query default), before and after installing:"
  join <(sort "$scratch/before") <(sort "$scratch/after") | awk '{ printf "    %-26s %s | %s  ->  %s | %s\n", $1, $2, $3, $4, $5 }'
  cmp -s "$scratch/before" "$scratch/after" || Fail "installing the package changed what opens a picture type by default"
  InRoot "$root" dpkg -L blacksquares >"$scratch/package-files"

  echo "Removing it"
  Quietly InRoot "$root" apt-get purge -y blacksquares
  Quietly InRoot "$root" apt-get autoremove --purge -y
  left=$(while read -r path; do [ ! -e "$root$path" ] || [ -d "$root$path" ] || echo "$path"; done <"$scratch/package-files")
  [ -z "$left" ] || Fail "files of the package left after removal: $left"
  Snapshot >"$scratch/files-after"
  changed=$(diff "$scratch/files-before" "$scratch/files-after" || true)
  [ -z "$changed" ] || Fail "the root differs after install and removal: $changed"
  echo "  $((SECONDS - start)) s"
}

# 2. The run command, on the sources as they are here (tracked files and new
# ones that git does not ignore), with no display.
RunCommandTest() {
  local log=$scratch/run.log
  echo "Running scripts/run.sh on the sources, with no display"
  mkdir "$root2/src"
  git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$root2/src"
  mount -t proc proc "$root2/proc"  # Xvfb and Qt read /proc
  packages=$(InRoot "$root2" dpkg-query -W -f='.\n' | wc -l)
  Quietly InRoot "$root2" bash -c 'cd /src && scripts/run.sh'
  shot=$(sed -n 's/^Screenshot of the window: //p' "$log")
  [ -s "$root2$shot" ] || Fail "scripts/run.sh saved no screenshot of the window: $(cat "$log")"
  echo "  window shown: $(file -b "$root2$shot" | cut -d, -f1-2)"
  # None of the other groups' packages, unless a package that building needs
  # depends on it (zlib1g-dev comes with libspng-dev).
  installed=() brought=()
  manual=$(InRoot "$root2" apt-mark showmanual)
  for package in $(scripts/install-deps.sh --list wm test package bench chroot); do
    InRoot "$root2" dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || continue
    users=$(InRoot "$root2" apt-cache rdepends --installed "$package" | tail -n +3 | tr -d ' ' | sort -u | paste -sd, -)
    if grep -qx "$package" <<<"$manual" || [ -z "$users" ]; then installed+=("$package"); else brought+=("$package (for $users)"); fi
  done
  [ ${#installed[@]} -eq 0 ] || Fail "scripts/run.sh installed tools it does not need: ${installed[*]}"
  [ ${#brought[@]} -eq 0 ] || echo "  as dependencies only: ${brought[*]}"
  echo "  it installed $(($(InRoot "$root2" dpkg-query -W -f='.\n' | wc -l) - packages)) packages, none for tests, fuzzing, benchmarks or packaging"

  Quietly InRoot "$root2" cmake --install /src/build --prefix /tmp/prefix
  for file in bin/blacksquares share/applications/blacksquares.desktop share/icons/hicolor/16x16/apps/blacksquares.png \
      share/icons/hicolor/scalable/apps/blacksquares.svg share/doc/blacksquares/copyright; do
    [ -s "$root2/tmp/prefix/$file" ] || Fail "cmake --install after scripts/run.sh installed no $file"
  done
  version=$(InRoot "$root2" /tmp/prefix/bin/blacksquares --version)
  echo "  cmake --install of its build: $version, its menu entry and icons"
  echo "  $((SECONDS - start)) s"
}

# Both at once: the first mostly waits for apt, the second mostly builds.
PackageTest >"$scratch/package.out" 2>&1 &
package=$!
RunCommandTest >"$scratch/run.out" 2>&1 &
run=$!
failed=0
wait "$package" || failed=1
cat "$scratch/package.out"
wait "$run" || failed=1
cat "$scratch/run.out"
[ "$failed" -eq 0 ] || exit 1
echo "Clean-root tests passed: $((SECONDS - start)) s"
