#!/usr/bin/env bash
# Installs what is missing, builds the window and the command (and only what they need: not the
# tests, benchmarks or fuzzers), and starts the window; its arguments go to the window.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh default Torvix_Statistiques torvix-stats
exec build/default/app/Torvix_Statistiques "$@"
