#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds with warnings as errors, runs every test and the Debian
# package's install test; then builds the core and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them again, and runs each fuzz target for a bounded time.
#   scripts/test.sh          everything, as CI runs it
#   scripts/test.sh --fast   the inner loop: builds the default preset and runs the tests labelled
#                            fast (the core and the command), without a display
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ "$#" -gt 0 ]; then
  if [ "$1" != "--fast" ] || [ "$#" -gt 1 ]; then
    echo "usage: scripts/test.sh [--fast]" >&2
    exit 2
  fi
  scripts/build.sh default
  exec ctest --preset fast --parallel "$(nproc)"
fi

scripts/setup.sh --tests --wasm

# The window's tests need a display: a virtual one unless one is already there.
run_ctest() {
  if [ -z "${DISPLAY:-}" ]; then
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest "$@"
  else
    ctest "$@"
  fi
}

# The web edition's module, which the tests labelled wasm compare with the command and run in
# Chromium: there they must run, never be skipped.
cmake --preset wasm >/dev/null
cmake --build --preset wasm -j "$(nproc)"
export TORVIX_WASM_REQUIRED=1

scripts/build.sh ci
run_ctest --preset ci --parallel "$(nproc)"

# The Debian package of that build, made twice to the same bytes, checked by lintian, installed,
# run and removed in a clean Debian root.
if [ "$(id -u)" -eq 0 ]; then
  scripts/package-test.sh "$(scripts/reproducible-test.sh build/ci | tail -1)"
else
  echo "test.sh: the package test needs root (debootstrap and chroot); not run" >&2
fi

scripts/build.sh asan
ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1" \
UBSAN_OPTIONS="print_stacktrace=1" \
  run_ctest --preset asan --parallel "$(nproc)"

scripts/fuzz.sh
