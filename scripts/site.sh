#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the web edition's static site into build/site/ (web/site/build-site.mjs): the log page
# (index.html), the contest page (concours.html), the WebAssembly module (the `wasm` preset) and
# the pages' files. Any static web server serves it:
#   scripts/site.sh && python3 -m http.server -d build/site 8000
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh --wasm
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "${TORVIX_JOBS:-6}"
node web/site/build-site.mjs build/site build/wasm
echo "site.sh: build/site is ready ($(du -sh build/site | cut -f1))"
