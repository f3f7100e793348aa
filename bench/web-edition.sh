#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The web edition's benchmark: builds the site (scripts/site.sh) and the default preset's command
# and generators, then prints the figures of bench/web-edition.mjs. TORVIX_BENCH_RUNS sets the
# runs of each (default 3).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/site.sh >/dev/null
cmake --build --preset default -j "${TORVIX_JOBS:-6}" --target torvix-stats torvix-loggen torvix-contestgen >/dev/null
node bench/web-edition.mjs build/site build/default/cli/torvix-stats web /usr/bin/chromium \
  build/default/bench/torvix-loggen build/default/bench/torvix-contestgen build/bench-web \
  "${TORVIX_BENCH_RUNS:-3}"
