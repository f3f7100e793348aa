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

# AddressSanitizer keeps no allocation stacks: unwinding and storing one on every allocation cost a
# tenth of each input. A report then lacks where its memory was allocated and freed; replaying the
# saved input (build/fuzz/fuzz/fuzz_X FILE) shows them. Options set by the caller come after.
export ASAN_OPTIONS="malloc_context_size=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}"

# libFuzzer's entropic schedule counts a feature seen fewer than 255 times as rare by default: in a
# minute nearly every feature is, and it searches that list for each feature of each input. A
# feature seen fewer than 16 times is rare enough to weigh the inputs by (the 100 rarest always
# count), at a tenth of the cost.
schedule=(-entropic_feature_frequency_threshold=16)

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
      "${schedule[@]}" -print_final_stats=1 -artifact_prefix="$runs/$target-" >"$runs/$target.log" 2>&1; then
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
