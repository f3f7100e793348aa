#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh default
if [ -x build/default/app/Torvix_Statistiques ]; then
  exec build/default/app/Torvix_Statistiques "$@"
fi
exec build/default/cli/torvix-stats "${@:-samples/exemple.edi}"
