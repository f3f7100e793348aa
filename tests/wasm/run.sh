#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one of the web edition's tests (tests/wasm/CMakeLists.txt gives the environment):
#   same-answers  every JSON document of the module byte for byte against torvix-stats's: the
#                 fixtures of tests/data and generated logs (--json, check --json, stats --json),
#                 their contests and a generated one under both shipped rules (contest --json)
#   browser       the site built from the module, in headless Chromium (browser-test.mjs)
set -euo pipefail
module="$TORVIX_WASM_BUILD/wasm/torvix.js"
skip() {
  if [ -n "${TORVIX_WASM_REQUIRED:-}" ]; then
    echo "FAIL: $1" >&2
    exit 1
  fi
  echo "skipped: $1" >&2
  exit 77
}
[ -f "$module" ] || skip "$module is missing: build it with scripts/wasm.sh"
work="$TORVIX_WORK/$1"
rm -rf "$work"
mkdir -p "$work"
case "$1" in
same-answers)
  # Logs of every shape the generator makes: realistic ones with their duplicates and bad
  # locators, and the worst case (every locator distinct, every claim wrong).
  mkdir -p "$work/logs"
  "$TORVIX_LOGGEN" --seed 11 -o "$work/logs/realistic.edi" 20000
  "$TORVIX_LOGGEN" --seed 12 --stations 300 --duplicates 50000 --malformed 30000 \
    -o "$work/logs/crowded.edi" 5000
  "$TORVIX_LOGGEN" --seed 13 --mode worst -o "$work/logs/worst.edi" 5000
  "$TORVIX_CONTESTGEN" --seed 5 --logs 80 --qsos 120 --errors 15000 --checklogs 4 \
    --out "$work/contest" >/dev/null
  node wasm/same-as-command.js "$module" "$TORVIX_STATS" web/node_modules/chardet \
    --logs tests/data --logs tests/data/hostile --logs "$work/logs" \
    --contest tests/data rules/iaru-r1-vhf.rules --contest tests/data rules/exemple-anneaux.rules \
    --contest "$work/contest" rules/iaru-r1-vhf.rules \
    --contest "$work/contest" rules/exemple-anneaux.rules \
    --contest tests/data rules/ok-activity.rules --contest "$work/contest" rules/ok-activity.rules
  ;;
browser)
  [ -x "${TORVIX_CHROMIUM:-}" ] || skip "Chromium is missing: scripts/setup.sh --tests installs it"
  node web/site/build-site.mjs "$work/site" "$TORVIX_WASM_BUILD"
  # The pages as built, valid HTML under the project's rules (web/.htmlvalidate.json).
  (cd web && node_modules/.bin/html-validate "$work/site/index.html" "$work/site/concours.html")
  node tests/wasm/browser-test.mjs "$work/site" "$TORVIX_STATS" web "$TORVIX_CHROMIUM" \
    "$TORVIX_LOGGEN" "$TORVIX_CONTESTGEN" "$work/files"
  ;;
*)
  echo "usage: run.sh same-answers|browser" >&2
  exit 2
  ;;
esac
