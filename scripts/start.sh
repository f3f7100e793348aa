#!/usr/bin/env bash
# Installs what is missing, builds the window and the command (and only what they need: not the
# tests, benchmarks or fuzzers), and starts the window in the caller's folder, so that a log given
# as an argument may be a relative path: scripts/start.sh [FILE.edi]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(cd "$root" && scripts/setup.sh && scripts/build.sh default Torvix_Statistiques torvix-stats)
exec "$root/build/default/app/Torvix_Statistiques" "$@"
