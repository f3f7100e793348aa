#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) in
# build/fuzz and runs each for a bounded time on its corpus: the hand-made seeds, the sample logs,
# the test fixtures and the inputs of past findings. FUZZ_SECONDS sets the time per target.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
seconds="${FUZZ_SECONDS:-60}"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

runs=build/fuzz/runs
mkdir -p "$runs"
failed=()
for target in header qso_section load check country rules contest adif; do
  corpus="build/fuzz/corpus/$target" # where libFuzzer keeps the inputs it finds
  mkdir -p "$corpus"
  seeds=(fuzz/corpus samples tests/data rules)
  if [ -d "fuzz/regressions/$target" ]; then
    seeds+=("fuzz/regressions/$target")
  fi
  echo "fuzz: fuzz_$target for ${seconds} s"
  if build/fuzz/fuzz/fuzz_"$target" "$corpus" "${seeds[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
      -print_final_stats=1 -artifact_prefix="$runs/$target-" >"$runs/$target.log" 2>&1; then
    grep -E '^(Done |stat::number_of_executed_units|stat::peak_rss_mb)' "$runs/$target.log"
  else
    failed+=("$target")
    tail -n 80 "$runs/$target.log"
    echo "fuzz: fuzz_$target failed; its input is in $runs/" >&2
  fi
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
