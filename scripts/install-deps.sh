#!/usr/bin/env bash
# Installs the Debian packages that a task needs, and only those that are
# missing: apt-get update once, then apt-get install -y.
#   install-deps.sh [GROUP...]    GROUP: run, xvfb, wm, test, package, bench, chroot
#   install-deps.sh --list GROUP...   prints the groups' packages, installs nothing
# Without a group: what scripts/test.sh needs (run, xvfb, wm, test and package).
# For run and xvfb alone (scripts/run.sh) apt adds no recommended packages:
# the list below is all that building and opening the window take.
set -euo pipefail

list=
if [ "${1:-}" = --list ]; then list=1; shift; fi
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(run xvfb wm test package)
recommends=()
[ -n "$(printf '%s\n' "${groups[@]}" | grep -vxE 'run|xvfb')" ] || recommends=(--no-install-recommends)

packages=()
for group in "${groups[@]}"; do
  case $group in
    run) packages+=(  # building and running the program, nothing more
      g++ cmake make           # the toolchain
      libboost1.81-dev         # the line index's flat hash map (header-only)
      nlohmann-json3-dev       # --find's JSON Lines, keys kept in order (header-only)
      qt6-base-dev             # the window, and Qt's readers for the rarer formats
      qt6-qpa-plugins          # Qt's xcb platform: the window on X (only recommended by Qt's libraries)
      libspng-dev              # PNG: strict (every CRC checked), decodes a row at a time, fast
      libisal-dev              # ISA-L: inflates PNG pixel data and checks CRCs several times faster than zlib
      libhwy-dev               # Highway: per-pixel loops in SIMD, the processor's widest chosen at run time
      libjpeg62-turbo-dev      # JPEG: libjpeg-turbo, RGBX rows straight into the picture
      libgif-dev               # GIF: giflib, which reports data that ends early
      libtiff-dev              # TIFF: libtiff, every page and compression, read a strip or tile at a time
      libqpdf-dev              # PDF: qpdf (Apache-2.0) finds each page's scanned picture and undoes its Flate; no renderer
      zlib1g-dev               # PNG writing: zlib's run-length strategy, named by the encoder
      pkg-config               # finds libspng and ISA-L
      fonts-dejavu-core        # text in the window when no desktop fonts are present
    ) ;;
    xvfb) packages+=(
      xvfb xauth               # a real X server for window tests and headless runs
    ) ;;
    wm) packages+=(
      openbox                  # a window manager: the window tests run under one too, as on a desktop
    ) ;;
    test) packages+=(
      clang libclang-rt-14-dev # libFuzzer and its sanitizer runtime, for the fuzz targets
      libgtest-dev             # core tests
      libtiff-tools            # TIFFs as other programs write them (tiffcp, ppm2tiff, raw2tiff...), made by the tests
      python3-img2pdf          # scanned PDFs as img2pdf writes them (JPEG and PNG pages, not re-encoded), made by the tests
      python3-pikepdf          # PDFs that img2pdf does not write (turned pages, text, several pictures, encryption)
      libbenchmark-dev         # the benchmarks, built with the tests so that they keep building
    ) ;;
    package) packages+=(
      dpkg-dev file            # the Debian package: dpkg-shlibdeps finds its dependencies, CPack finds the binaries with file
      help2man                 # the man page, made from the program's --help
      desktop-file-utils       # desktop-file-validate, for the desktop entry
      appstream                # appstreamcli validate, for the AppStream metadata
      man-db groff-base        # the man page rendered with its warnings
      lintian                  # Debian's own checks of the package
    ) ;;
    bench) packages+=(
      libbenchmark-dev         # the benchmarks
      libopencv-dev            # the search's general-purpose peer, timed beside it
      python3-matplotlib       # the plot of the search's times
      imagemagick              # pages as ImageMagick writes them, for timing their opening
      libtiff-tools            # tiffcp joins the benchmark's pages into one document
      time                     # /usr/bin/time -v: peak memory of --find over many pictures
    ) ;;
    chroot) packages+=(
      debootstrap              # a clean Debian root to install the package into
    ) ;;
    *) echo "install-deps.sh: no group \"$group\" (run, xvfb, wm, test, package, bench, chroot)" >&2; exit 2 ;;
  esac
done

if [ -n "$list" ]; then printf '%s\n' "${packages[@]}" | sort -u; exit 0; fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq "${recommends[@]}" "${missing[@]}" >/dev/null
