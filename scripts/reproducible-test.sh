#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the Debian package is reproducible: packages BUILD_DIR (default build/package, as
# scripts/package.sh makes it) twice, cpack starting afresh each time, and compares the two .deb
# and -dbgsym .ddeb byte for byte; with --compile the build is cleaned in between, so that the
# second package comes from a second compile of the same tree in the same folder. On a difference
# it lists the members that differ. Prints the .deb's path last, as scripts/package.sh does.
#   scripts/reproducible-test.sh [--compile] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
compile=0
if [ "${1:-}" = "--compile" ]; then
    compile=1
    shift
fi
build="${1:-}"
started=$SECONDS
deb="$(scripts/package.sh $build | tail -1)"
build="${build:-build/package}"
ddeb="${deb%/*}/$(basename "$deb" | sed 's/^torvix-statistiques_/torvix-statistiques-dbgsym_/; s/\.deb$/.ddeb/')"
first="$(mktemp -d)"
trap 'rm -rf "$first"' EXIT
cp "$deb" "$ddeb" "$first/"
if [ "$compile" = 1 ]; then
    cmake --build "$build" --target clean >/dev/null
fi
sleep 1 # a file time taken from the clock would differ
scripts/package.sh "$build" >/dev/null
differ=0
for made in "$deb" "$ddeb"; do
    if ! cmp -s "$first/$(basename "$made")" "$made"; then
        differ=1
        echo "reproducible-test: $(basename "$made") differs between two builds:" >&2
        for side in a b; do
            mkdir -p "$first/$side"
        done
        dpkg-deb -R "$first/$(basename "$made")" "$first/a/$(basename "$made")"
        dpkg-deb -R "$made" "$first/b/$(basename "$made")"
        diff -r "$first/a" "$first/b" >&2 || true
        diff <(dpkg-deb -c "$first/$(basename "$made")") <(dpkg-deb -c "$made") >&2 || true
    fi
done
[ "$differ" = 0 ] || exit 1
echo "reproducible-test: the same .deb and .ddeb twice ($((SECONDS - started)) s$(
    [ "$compile" = 1 ] && echo ", compiled twice"))" >&2
echo "$deb"
