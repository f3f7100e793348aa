#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are not installed yet: those of packages-run.txt (building
# and running the two programs) and, with --tests, those of packages-test.txt too (the tests,
# sanitizers, fuzzers, benchmarks and the package test) and, with --wasm, those of
# packages-wasm.txt (the web edition's module); then the map page's npm packages.
# As root it runs apt-get; otherwise it prints the exact command to run and fails.
#   scripts/setup.sh [--tests] [--wasm]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

lists=("$here/packages-run.txt")
for choice in "$@"; do
  case "$choice" in
  --tests) lists+=("$here/packages-test.txt") ;;
  --wasm) lists+=("$here/packages-wasm.txt") ;;
  *)
    echo "usage: scripts/setup.sh [--tests] [--wasm]" >&2
    exit 2
    ;;
  esac
done
mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "${lists[@]}" | tr -d ' \t')
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
# Node.js and npm build the map page; any installation of them will do.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

install_web() {
  # The map page's npm packages, exactly as locked.
  local web="$here/../web"
  if [ -f "$web/package-lock.json" ] && \
     ! cmp -s "$web/package-lock.json" "$web/node_modules/.installed-lock" 2>/dev/null; then
    echo "setup: installing the map page's npm packages"
    npm ci --prefix "$web" --no-audit --no-fund --loglevel=error </dev/null
    cp "$web/package-lock.json" "$web/node_modules/.installed-lock"
  fi
}

if [ "${#missing[@]}" -eq 0 ]; then
  install_web
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
  install_web
else
  echo "setup: these Debian packages are missing; install them with:" >&2
  echo "  sudo apt-get install --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
