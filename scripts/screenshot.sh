#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes docs/screenshot.png: the window just after loading samples/exemple.edi, on a virtual
# display, through the program's real start-up (the window probe of the tests picks the file in
# place of a user). Usage: scripts/screenshot.sh [BUILD_DIR]; without BUILD_DIR it installs what
# is missing and builds the default preset first.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
build="${1:-}"
if [ -z "$build" ]; then
  scripts/setup.sh --tests
  scripts/build.sh default
  build=build/default
fi
mkdir -p docs
# French settings, as the program's users have them: decimal comma, French texts of Qt's parts.
env -u LC_ALL -u LC_NUMERIC -u LANGUAGE LANG=fr_FR.UTF-8 xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build/tests/app/torvix_window_probe" --log "$PWD/samples/exemple.edi" \
  --screenshot docs/screenshot.png >/dev/null
echo "screenshot: docs/screenshot.png"
