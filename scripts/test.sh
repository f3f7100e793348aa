#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh
scripts/build.sh ci
# The window's tests need a display: a virtual one unless one is already there.
if [ -z "${DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --preset ci --parallel "$(nproc)"
else
  ctest --preset ci --parallel "$(nproc)"
fi
