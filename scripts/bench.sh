#!/usr/bin/env bash
# Installs what is missing, builds, and measures on generated logs: torvix-stats against wc -l and
# the cut | sort pipeline on 1,000,000 QSOs, the statistics against the all-pairs reference on
# 20,000, the complexity of each step, and the window's load. Prints a Markdown report.
# TORVIX_BENCH_RUNS (default 7) sets the runs per command; the medians are reported.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
scripts/setup.sh >&2
scripts/build.sh default >&2

bin=build/default
runs="${TORVIX_BENCH_RUNS:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

log="$work/log-1000000.edi"
small="$work/log-20000.edi"
"$bin/bench/torvix-loggen" --seed 1 1000000 -o "$log"
"$bin/bench/torvix-loggen" --seed 1 20000 -o "$small"
fileBytes="$(stat -c %s "$log")"

# The commands compared, by name; each runs once with its output sent to /dev/null and prints
# its wall time and peak resident memory.
names=(stats wc pipeline)
declare -A label
label[stats]='`torvix-stats --json FILE`'
label[wc]='`wc -l FILE`'
label[pipeline]="\`cut -d';' -f10 FILE \\| LC_ALL=C sort -u\`"
measureOnce() {
    local measure=("$bin/bench/torvix-measure" --runs 1 --warmups 0 --)
    case "$1" in
    stats) "${measure[@]}" "$bin/cli/torvix-stats" --json "$log" ;;
    wc) "${measure[@]}" wc -l "$log" ;;
    pipeline) "${measure[@]}" sh -c "cut -d';' -f10 \"\$1\" | LC_ALL=C sort -u" sh "$log" ;;
    esac
}

# Rounds interleave the commands so that a change in the machine's load touches them alike.
declare -A times peak
for name in "${names[@]}"; do
    times[$name]=""
    peak[$name]=0
done
for round in $(seq 0 "$runs"); do
    for name in "${names[@]}"; do
        out="$(measureOnce "$name")"
        [ "$round" -eq 0 ] && continue # the first round warms the page cache
        seconds="$(sed -E 's/.*median_seconds=([0-9.]+).*/\1/' <<<"$out")"
        kib="$(sed -E 's/.*peak_rss_kib=([0-9]+).*/\1/' <<<"$out")"
        times[$name]+="$seconds "
        [ "$kib" -gt "${peak[$name]}" ] && peak[$name]="$kib"
    done
done
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
declare -A med
for name in "${names[@]}"; do
    med[$name]="$(median "${times[$name]}")"
done
calc() { awk "BEGIN {printf \"$1\", $2}"; }
thousands() { sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<<"$1"; }
verdict() { awk "BEGIN {print ($1) ? \"met\" : \"**missed**\"}"; }

cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
memory="$(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}, $memory of memory; load average" \
    "$(cut -d' ' -f1-3 /proc/loadavg) at the end of the run. Median of $runs runs each."
echo
echo "One generated log of 1,000,000 QSOs, $(calc '%.1f' "$fileBytes / 1e6") MB:"
echo
echo "| command | median time | time / torvix-stats | peak resident memory | memory / file size |"
echo "| --- | ---: | ---: | ---: | ---: |"
for name in "${names[@]}"; do
    echo "| ${label[$name]} | $(calc '%.3f s' "${med[$name]}")" \
        "| $(calc '%.2f' "${med[$name]} / ${med[stats]}")" \
        "| $(calc '%.1f MB' "${peak[$name]} * 1024 / 1e6")" \
        "| $(calc '%.2f' "${peak[$name]} * 1024 / $fileBytes") |"
done
echo
echo "The pipeline's memory is that of its largest process (sort)."
echo

vsWc="$(calc '%.2f' "${med[stats]} / ${med[wc]}")"
vsPipe="$(calc '%.2f' "${med[pipeline]} / ${med[stats]}")"
vsFile="$(calc '%.2f' "${peak[stats]} * 1024 / $fileBytes")"
echo "| figure | goal | measured | |"
echo "| --- | --- | ---: | --- |"
echo "| torvix-stats against wc -l | within 10x | ${vsWc}x | $(verdict "$vsWc <= 10") |"
echo "| cut \\| sort against torvix-stats | at least 3x slower | ${vsPipe}x | $(verdict "$vsPipe >= 3") |"
echo "| torvix-stats peak memory against the file | at most 3x | ${vsFile}x | $(verdict "$vsFile <= 3") |"

# The window, through the seam its tests use, when it is built.
if [ -x "$bin/bench/torvix-window-bench" ]; then
    for qsos in 10000 100000 1000000; do
        "$bin/bench/torvix-loggen" --seed 1 "$qsos" -o "$work/window-$qsos.edi"
    done
    if ! QT_QPA_PLATFORM=offscreen "$bin/bench/torvix-window-bench" "$runs" "$work/window-10000.edi" \
        "$work/window-100000.edi" "$work/window-1000000.edi" >"$work/window" 2>"$work/window.err"; then
        cat "$work/window.err" >&2
        exit 1
    fi
    echo
    echo "| window, from the file's choice | goal | panels filled | panels shown | |"
    echo "| --- | --- | ---: | ---: | --- |"
    while read -r qsos filled shown; do
        case "$qsos" in
        10000) goal="under 0.1 s" verdictText="$(verdict "$shown < 0.1")" ;;
        1000000) goal="under 3 s" verdictText="$(verdict "$shown < 3")" ;;
        *) goal="" verdictText="" ;;
        esac
        echo "| $(thousands "$qsos") QSOs | $goal | $(calc '%.3f s' "$filled")" \
            "| $(calc '%.3f s' "$shown") | $verdictText |"
    done <"$work/window"
    echo
    echo "Shown: after the events the load queued (the panels' repaint) are processed; offscreen."
else
    echo
    echo "The window is not built here ($bin/bench/torvix-window-bench is missing): no window figures."
fi

# The statistics alone against the all-pairs reference, on a log small enough for it.
read -r compare <<<"$("$bin/bench/torvix-oracle-compare" "$small" 21 3)"
field() { sed -E "s/.*$1=([^ ]+).*/\1/" <<<"$compare"; }
echo
echo "| statistics of 20,000 QSOs | median time |"
echo "| --- | ---: |"
echo "| the load's statistics | $(calc '%.2f ms' "$(field fast_seconds) * 1000") |"
echo "| the all-pairs passes | $(calc '%.2f s' "$(field oracle_seconds)") |"
echo
echo "The all-pairs passes take $(calc '%.0f' "$(field oracle_seconds) / $(field fast_seconds)") times" \
    "as long; both give the same panels: $(field equal) ($(field locators) locators, $(field squares) squares)."

# The complexity Google Benchmark fits to each step over 1,000 to 1,000,000 QSOs.
"$bin/bench/torvix-bench" --benchmark_min_time=0.2 --benchmark_color=false >"$work/steps" 2>/dev/null
echo
echo "| step, 1,000 to 1,000,000 QSOs | time at 1,000,000 | fitted complexity | RMS of the fit |"
echo "| --- | ---: | --- | ---: |"
for step in $(awk '/^BM_.*_BigO/ {sub(/_BigO$/, "", $1); print $1}' "$work/steps"); do
    at="$(awk -v s="$step/1000000" '$1 == s {print $2 " " $3}' "$work/steps")"
    big="$(awk -v s="${step}_BigO" '$1 == s {print $3}' "$work/steps")"
    rms="$(awk -v s="${step}_RMS" '$1 == s {print $2 " " $3}' "$work/steps")"
    echo "| ${step#BM_} | $at | $big | $rms |"
done
