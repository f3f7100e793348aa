#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of the window and the command, torvix-statistiques_VERSION_ARCH.deb,
# and its debugging symbols (-dbgsym .ddeb), into build/packages/; prints the .deb's path last.
# Usage: scripts/package.sh [BUILD_DIR]. Without BUILD_DIR it installs what is missing and builds
# build/package (optimised, with debugging information for the -dbgsym package and Debian's
# hardening flags, without tests, benchmarks or fuzzers); with it, it packages that already
# configured build (as CI does with its own, the ci preset, which has those flags too).
# The package is reproducible: every date in it (the files' times, the archives' members, the
# changelog and manual pages) comes from SOURCE_DATE_EPOCH, the last commit's time unless set.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git log -1 --format=%ct 2>/dev/null)" || {
        echo "package.sh: not a git checkout; set SOURCE_DATE_EPOCH to the sources' date" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH
build="${1:-}"
if [ -z "$build" ]; then
    scripts/setup.sh --tests >&2
    build=build/package
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVIX_BUILD_APP=ON \
        -DTORVIX_BUILD_TESTS=OFF -DTORVIX_BUILD_BENCH=OFF -DTORVIX_BUILD_FUZZ=OFF \
        -DTORVIX_DEBIAN_BUILDFLAGS=ON >&2
fi
if ! grep -q '^TORVIX_BUILD_APP:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "package.sh: $build does not build the window; the package needs it" >&2
    exit 1
fi
if ! grep -q '^TORVIX_DEBIAN_BUILDFLAGS:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "package.sh: $build is not built with Debian's flags (TORVIX_DEBIAN_BUILDFLAGS=ON)" >&2
    exit 1
fi
# Qt's rcc writes SOURCE_DATE_EPOCH into the window's built-in files as their time, which the
# build does not know it depends on: after a new commit their sources are made again.
if [ "$(cat "$build/source-date-epoch" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
    find "$build" -path '*/.rcc/qrc_*.cpp' -delete
    echo "$SOURCE_DATE_EPOCH" >"$build/source-date-epoch"
fi
cmake --build "$build" >&2

out="$PWD/build/packages"
mkdir -p "$out"
# cpack installs the build afresh into its own staging folder, strips the programs and asks
# dpkg-shlibdeps for the libraries' packages.
rm -rf "$out/_CPack_Packages"
(cd "$build" && cpack -G DEB -B "$out") >&2
rm -rf "$out/_CPack_Packages"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$out/torvix-statistiques_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || {
    echo "package.sh: cpack made no $deb" >&2
    exit 1
}
echo "$deb"
