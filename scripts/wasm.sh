#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the web edition's module (the `wasm` preset: build/wasm/wasm/torvix.js and torvix.wasm)
# and compares its documents with those of torvix-stats of the default build, byte for byte, for
# every log of tests/data and for the contest they make. The default build must be there
# (scripts/build.sh default). CTest's `wasm` tests compare more (tests/wasm).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh --wasm
command=${TORVIX_STATS:-build/default/cli/torvix-stats}
if [ ! -x "$command" ]; then
  echo "wasm.sh: $command is missing: build the default preset first" >&2
  exit 1
fi
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "${TORVIX_JOBS:-6}"
node wasm/same-as-command.js build/wasm/wasm/torvix.js "$command" web/node_modules/chardet \
  --logs tests/data --contest tests/data rules/iaru-r1-vhf.rules
