#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing (scripts/packages-run.txt alone), builds the window and the command in
# the app preset (build/app: no tests, benchmarks or fuzzers, so none of their packages), and
# starts the window in the caller's folder, so that a log given as an argument may be a relative
# path: scripts/start.sh [FILE.edi]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
(cd "$root" && scripts/setup.sh && scripts/build.sh app Torvix_Statistiques torvix-stats)
exec "$root/build/app/app/Torvix_Statistiques" "$@"
