#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and measures on generated logs: torvix-stats against wc -l and
# the cut | sort pipeline on a realistic and a worst log of 1,000,000 QSOs, on every CPU and again
# pinned to two, the statistics against the all-pairs reference on 20,000, the complexity of each
# step, the window's load, a generated contest's adjudication, and where torvix-stats spends its
# instructions, and the checker's findings per log on logs shaped like real contests
# (bench/findings-report.sh). Prints one Markdown report, the goals' verdicts computed from the
# figures measured.
#   TORVIX_BENCH_RUNS=N     runs per command (default 7; 3 when quick); the medians are reported
#   TORVIX_BENCH_QUICK=1    a smoke run: logs of 100,000 QSOs, short benchmarks; the goals, set
#                           for 1,000,000 QSOs, are then only indicative
#   TORVIX_BENCH_BUILD=DIR  an already configured build folder to use instead of the default
#                           preset: no set-up step, and only the programs measured are built
#   TORVIX_BEFORE=FILE      an earlier build's torvix-stats, whose findings the shaped logs'
#                           table sets beside the current ones
#   TORVIX_BENCH_FINDINGS_ONLY=1  only the findings on the shaped logs (torvix-stats and
#                           torvix-loggen built)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if [ "${TORVIX_BENCH_QUICK:-0}" = 1 ]; then
    quick=1 qsos=100000 runs="${TORVIX_BENCH_RUNS:-3}"
    windowSizes=(10000 100000) minTime=0.01 oracleRuns=(5 1)
else
    quick=0 qsos=1000000 runs="${TORVIX_BENCH_RUNS:-7}"
    windowSizes=(10000 100000 1000000) minTime=0.2 oracleRuns=(21 3)
fi
if [ "${TORVIX_BENCH_FINDINGS_ONLY:-0}" = 1 ]; then
    bin="${TORVIX_BENCH_BUILD:-build/default}"
    [ -n "${TORVIX_BENCH_BUILD:-}" ] || cmake --preset default >&2
    cmake --build "$bin" --target torvix-stats torvix-loggen >&2
    echo "Machine: $(nproc) CPUs; load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
    echo
    bench/findings-report.sh "$bin"
    exit 0
fi
if [ -n "${TORVIX_BENCH_BUILD:-}" ]; then
    bin="$TORVIX_BENCH_BUILD"
    targets=(torvix-stats torvix-loggen torvix-measure torvix-oracle-compare torvix-bench
        torvix-contestgen)
    if cmake --build "$bin" --target help | grep -q '^torvix-window-bench:'; then
        targets+=(torvix-window-bench)
    fi
    cmake --build "$bin" --target "${targets[@]}" >&2
else
    scripts/setup.sh --tests >&2
    scripts/build.sh default >&2
    bin=build/default
fi
for tool in valgrind callgrind_annotate taskset; do
    if ! command -v "$tool" >/dev/null; then
        echo "bench.sh: $tool is missing; scripts/setup.sh --tests installs it" >&2
        exit 1
    fi
done
loadBefore="$(cut -d' ' -f1-3 /proc/loadavg)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

calc() { awk "BEGIN {printf \"$1\", $2}"; }
thousands() { sed -E ':a; s/([0-9])([0-9]{3})($|[^0-9])/\1,\2\3/; ta' <<<"$1"; }
verdict() { awk "BEGIN {print ($1) ? \"met\" : \"**missed**\"}"; }
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
value() { sed -E "s/.*(^| )$1=([^ ]+).*/\2/" <<<"$2"; }
occurrences() { { grep -o -- "$1" || true; } | wc -l; } # of a text in standard input

modes=(realistic worst)
declare -A log bytes
for mode in "${modes[@]}"; do
    log[$mode]="$work/$mode-$qsos.edi"
    "$bin/bench/torvix-loggen" --seed 1 --mode "$mode" "$qsos" -o "${log[$mode]}"
    bytes[$mode]="$(stat -c %s "${log[$mode]}")"
done

# The command's own check of each log: the realistic one should claim what its lines give and
# list a few lines, the worst one list every line and hold as many locators as QSOs.
declare -A differs listed locators output checkOutput
for mode in "${modes[@]}"; do
    json="$work/$mode.json"
    "$bin/cli/torvix-stats" --json "${log[$mode]}" >"$json"
    differs[$mode]="$(occurrences '"differs":true' <"$json")"
    listed[$mode]="$(occurrences '"problems":' <"$json")"
    array="$(grep -o '"locators":\[[^]]*\]' "$json")"
    locators[$mode]="$(($(occurrences '","' <<<"$array") + (${#array} > 13)))"
    output[$mode]="$(stat -c %s "$json")"
    rm "$json"
    # The checker's own report, whose size the goals set against the log's.
    status=0
    "$bin/cli/torvix-stats" check --json "${log[$mode]}" >"$json" || status=$?
    if [ "$status" != 0 ] && [ "$status" != 3 ]; then
        echo "bench.sh: torvix-stats check --json failed (status $status)" >&2
        exit 1
    fi
    checkOutput[$mode]="$(stat -c %s "$json")"
    rm "$json"
done

# The commands compared, on every CPU and pinned to the first two. Each run sends the output to
# /dev/null and prints its wall time, processor time and peak resident memory.
cpuSets=(all)
[ "$(nproc)" -gt 2 ] && cpuSets+=(two)
declare -A cpuCount=([all]="$(nproc)" [two]=2)
commands=(stats check checkCsv checkJson wc pipeline)
declare -A label=(
    [stats]='`torvix-stats --json FILE`'
    [check]='`torvix-stats check FILE`'
    [checkCsv]='`torvix-stats check --csv FILE`'
    [checkJson]='`torvix-stats check --json FILE`'
    [wc]='`wc -l FILE`'
    [pipeline]="\`cut -d';' -f10 FILE \\| LC_ALL=C sort -u\`"
)
measureOnce() { # mode, CPU set, command
    local pin=()
    [ "$2" = two ] && pin=(taskset -c "0,1")
    local measure=("${pin[@]}" "$bin/bench/torvix-measure" --runs 1 --warmups 0 --)
    # The checker's exit status tells what it found: any status counts but a signal's.
    local check=("${pin[@]}" "$bin/bench/torvix-measure" --runs 1 --warmups 0 --any-status --)
    local file="${log[$1]}"
    case "$3" in
    stats) "${measure[@]}" "$bin/cli/torvix-stats" --json "$file" ;;
    check) "${check[@]}" "$bin/cli/torvix-stats" check "$file" ;;
    checkCsv) "${check[@]}" "$bin/cli/torvix-stats" check --csv "$file" ;;
    checkJson) "${check[@]}" "$bin/cli/torvix-stats" check --json "$file" ;;
    wc) "${measure[@]}" wc -l "$file" ;;
    pipeline) "${measure[@]}" sh -c "cut -d';' -f10 \"\$1\" | LC_ALL=C sort -u" sh "$file" ;;
    esac
}

# Rounds interleave every command on every log and CPU set, so that a change in the machine's
# load touches them alike; the first round warms the page cache and is not counted.
declare -A times cpuTimes peak
keys=()
for mode in "${modes[@]}"; do
    for cpus in "${cpuSets[@]}"; do
        for name in "${commands[@]}"; do
            keys+=("$mode $cpus $name")
            times["$mode $cpus $name"]="" cpuTimes["$mode $cpus $name"]="" peak["$mode $cpus $name"]=0
        done
    done
done
for round in $(seq 0 "$runs"); do
    for key in "${keys[@]}"; do
        read -r mode cpus name <<<"$key"
        out="$(measureOnce "$mode" "$cpus" "$name")"
        [ "$round" -eq 0 ] && continue
        times[$key]+="$(value median_seconds "$out") "
        cpuTimes[$key]+="$(value cpu_seconds "$out") "
        kib="$(value peak_rss_kib "$out")"
        [ "$kib" -gt "${peak[$key]}" ] && peak[$key]="$kib"
    done
done
declare -A med cpuMed
for key in "${keys[@]}"; do
    med[$key]="$(median "${times[$key]}")"
    cpuMed[$key]="$(median "${cpuTimes[$key]}")"
done
# torvix-stats against the others, and its memory against the file: mode, CPU set.
timesWc() { calc '%.2f' "${med[$1 $2 stats]} / ${med[$1 $2 wc]}"; }
pipeOverStats() { calc '%.2f' "${med[$1 $2 pipeline]} / ${med[$1 $2 stats]}"; }
memoryOverFile() { calc '%.2f' "${peak[$1 $2 ${3:-stats}]} * 1024 / ${bytes[$1]}"; }
# A command's time against the default command's: mode, CPU set, command.
overStats() { calc '%.2f' "${med[$1 $2 $3]} / ${med[$1 $2 stats]}"; }

# The window, through the seam its tests use, on realistic logs.
haveWindow=0
if [ -x "$bin/bench/torvix-window-bench" ]; then
    haveWindow=1
    windowLogs=()
    for size in "${windowSizes[@]}"; do
        "$bin/bench/torvix-loggen" --seed 1 "$size" -o "$work/window-$size.edi"
        windowLogs+=("$work/window-$size.edi")
    done
    if ! QT_QPA_PLATFORM=offscreen "$bin/bench/torvix-window-bench" "$runs" "${windowLogs[@]}" \
        >"$work/window" 2>"$work/window.err"; then
        cat "$work/window.err" >&2
        exit 1
    fi
    # The map page from the program's launch with the log to the page drawn, under a virtual
    # display (the page draws nothing offscreen), each run a launch of its own.
    mapLogs=()
    for size in "${windowSizes[@]}"; do
        [ "$size" -ge 100000 ] && mapLogs+=("$work/window-$size.edi")
    done
    if [ "${#mapLogs[@]}" -gt 0 ] && command -v xvfb-run >/dev/null; then
        if ! xvfb-run -a -s "-screen 0 1280x1024x24" "$bin/bench/torvix-window-bench" --map-page \
            "$(( runs < 3 ? runs : 3 ))" "${mapLogs[@]}" >"$work/mappage" 2>"$work/mappage.err"; then
            cat "$work/mappage.err" >&2
            exit 1
        fi
    fi
fi

# The statistics alone against the all-pairs reference, on a log small enough for it.
"$bin/bench/torvix-loggen" --seed 1 20000 -o "$work/realistic-20000.edi"
compare="$("$bin/bench/torvix-oracle-compare" "$work/realistic-20000.edi" "${oracleRuns[@]}")"

# A generated contest on one band, every kind of error at 1% of the QSO lines: 1,000 logs of
# about 1,000 QSOs, and 10,000 of them unless quick (measured once: a run takes seconds). The
# verdicts `torvix-stats contest --json` counts are set against the generator's truth.
contestSizes=(1000)
[ "$quick" = 0 ] && contestSizes+=(10000)
declare -A contestBytes contestLines contestTime contestCpu contestPeak contestAgrees
declare -A contestRight contestLost
for logs in "${contestSizes[@]}"; do
    dir="$work/contest-$logs"
    "$bin/bench/torvix-contestgen" --seed 1 --logs "$logs" --qsos 1000 --errors 10000 \
        --out "$dir" 2>/dev/null
    # Every line's verdict against the truth (before the truth leaves the folder).
    judged="$("$bin/bench/torvix-contestgen" --judge "$dir" | head -1)"
    contestRight[$logs]="$(value agree_percent "$judged")"
    contestLost[$logs]="$(value lost_points_lines "$judged")"
    mv "$dir/truth.tsv" "$work/truth-$logs.tsv"
    contestBytes[$logs]="$(du -sb "$dir" | cut -f1)"
    contestLines[$logs]="$(($(wc -l <"$work/truth-$logs.tsv") - 1))"
    expected="$(tail -n +2 "$work/truth-$logs.tsv" | cut -f3 | sort | uniq -c |
        awk '{printf "%s=%s\n", $2, $1}' | sort)"
    "$bin/cli/torvix-stats" contest --json "$dir" >"$work/contest-$logs.json" || true
    counted="$(grep -o '"statistics":{[^}]*}' "$work/contest-$logs.json" | head -1 |
        sed 's/"perBand".*//' | grep -o '"[a-z-]*":[1-9][0-9]*' | tr -d '"' | tr ':' '=' |
        grep -v -E '^(logs|checklogs|qsos)=' | sort || true)"
    contestAgrees[$logs]="$([ -n "$counted" ] && [ "$counted" = "$expected" ] && echo yes || echo no)"
    rm "$work/contest-$logs.json"
    contestRuns=$([ "$logs" = 1000 ] && echo "$runs" || echo 1)
    for cpus in "${cpuSets[@]}"; do
        pin=()
        [ "$cpus" = two ] && pin=(taskset -c "0,1")
        out="$("${pin[@]}" "$bin/bench/torvix-measure" --runs "$contestRuns" --warmups 1 -- \
            "$bin/cli/torvix-stats" contest --json "$dir")"
        contestTime[$logs $cpus]="$(value median_seconds "$out")"
        contestCpu[$logs $cpus]="$(value cpu_seconds "$out")"
        contestPeak[$logs $cpus]="$(value peak_rss_kib "$out")"
    done
    rm -rf "$dir"
done

# Contests of calls near each other (DL1 and three letters of eight), every QSO in two hours, every
# kind of error at 1%: the exponent of the time in the QSO lines, fitted by least squares.
nearSizes=(500 1000 2000 4000)
[ "$quick" = 1 ] && nearSizes=(500 1000 2000)
declare -A nearLines nearTime nearRight
for logs in "${nearSizes[@]}"; do
    dir="$work/near-$logs"
    "$bin/bench/torvix-contestgen" --seed 3 --logs "$logs" --qsos 100 --errors 10000 --near-calls \
        --active-minutes 120 --out "$dir" 2>/dev/null
    nearLines[$logs]="$(($(wc -l <"$dir/truth.tsv") - 1))"
    # The cross-check alone (the logs read outside the timing), median of 3 runs.
    judged=()
    for run in 1 2 3; do
        judged+=("$("$bin/bench/torvix-contestgen" --judge "$dir" | head -1)")
    done
    nearRight[$logs]="$(value agree_percent "${judged[0]}")"
    nearTime[$logs]="$(median "$(for j in "${judged[@]}"; do value adjudicate_seconds "$j"; done | tr '\n' ' ')")"
    rm -rf "$dir"
done
nearExponent="$(for logs in "${nearSizes[@]}"; do echo "${nearLines[$logs]} ${nearTime[$logs]}"; done |
    awk '{x = log($1); y = log($2); n++; sx += x; sy += y; sxx += x * x; sxy += x * y}
        END {printf "%.2f", (n * sxy - sx * sy) / (n * sxx - sx * sx)}')"

# The complexity Google Benchmark fits to each step over 1,000 to 1,000,000 QSOs.
"$bin/bench/torvix-bench" --benchmark_min_time="$minTime" --benchmark_color=false \
    >"$work/steps" 2>/dev/null
steps=()
for step in $(awk '/^BM_.*_BigO/ {sub(/_BigO$/, "", $1); print $1}' "$work/steps"); do
    steps+=("$step")
done
badFits=0
for step in "${steps[@]}"; do
    fit="$(awk -v s="${step}_BigO" '$1 == s {print $3}' "$work/steps")"
    case "$fit" in N | NlgN | lgN | "(1)") ;; *) badFits=$((badFits + 1)) ;; esac
done

# Where torvix-stats spends its instructions (callgrind counts every instruction of every thread;
# a machine without hardware counters still gives the same counts, whatever its load).
profile() { # mode
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$1" \
        "$bin/cli/torvix-stats" --json "${log[$1]}" >/dev/null 2>"$work/callgrind.$1.err"
    callgrind_annotate --auto=no --threshold=100 "$work/callgrind.$1" >"$work/annotate.$1"
}
for mode in "${modes[@]}"; do
    profile "$mode"
done
# The ten functions with the most instructions of their own (code inlined into a function counts
# for it), their argument lists left out.
topFunctions() { # mode
    awk '
    function shorten(s,    depth, i, c) {
        sub(/ \[[^]]*\]$/, "", s)
        gsub(/ \[clone [^]]*\]/, "", s)
        if (s ~ /\)( const)?$/) {
            depth = 0
            for (i = length(s); i > 0; i--) {
                c = substr(s, i, 1)
                if (c == ")") depth++
                else if (c == "(" && --depth == 0) break
            }
            if (i > 1) s = substr(s, 1, i - 1)
        }
        gsub(/torvix::|\(anonymous namespace\)::/, "", s)
        gsub(/std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >/, "std::string", s)
        gsub(/\{lambda\([^)]*\)#/, "{lambda#", s)
        gsub(/\([^()]*\)::/, "::", s)
        gsub(/\|/, "\\|", s)
        return s
    }
    /PROGRAM TOTALS/ { gsub(/,/, "", $1); total = $1 }
    /file:function/ { body = 1; next }
    body && /^$/ { exit }
    body && /^ *[0-9,]+ +\(/ {
        n = $1; gsub(/,/, "", n)
        name = $0; sub(/^ *[0-9,]+ +\( *[0-9.]+%\) +/, "", name)
        sub(/^[^:]*:/, "", name)
        own[shorten(name)] += n
    }
    END {
        for (f in own) printf "%s\t%.1f\t%.0f\n", f, 100 * own[f] / total, own[f]
        printf "TOTAL\t100\t%.0f\n", total
    }' "$work/annotate.$1" | sort -t$'\t' -k3,3nr | head -11
}

# The report.
cpu="$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
memory="$(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "Machine: $(nproc) CPUs, ${cpu:-unknown CPU}, $memory of memory; load average $loadBefore" \
    "at the start of the run, $(cut -d' ' -f1-3 /proc/loadavg) at the end. Median of $runs" \
    "interleaved runs each; \"2 CPUs\" runs under \`taskset -c 0,1\`."
if [ "$quick" = 1 ]; then
    echo
    echo "**Quick run** (TORVIX_BENCH_QUICK=1): logs of $(thousands "$qsos") QSOs, short" \
        "benchmarks; the goals are set for 1,000,000 QSOs."
fi
echo
echo "Generated logs of $(thousands "$qsos") QSOs (\`bench/torvix-loggen --seed 1\`):" \
    "realistic, $(calc '%.1f' "${bytes[realistic]} / 1e6") MB (a pool of 40,000 stations, claims" \
    "by the rule, a few duplicates and bad locators); worst, $(calc '%.1f' "${bytes[worst]} / 1e6")" \
    "MB (every locator distinct, every claimed point wrong)."
echo "The command's check of them: realistic, $(thousands "${differs[realistic]}") claims differ," \
    "$(thousands "${listed[realistic]}") lines listed ($(calc '%.1f' "${listed[realistic]} * 1000 / $qsos")" \
    "per thousand), $(thousands "${locators[realistic]}") distinct locators," \
    "$(calc '%.1f' "${output[realistic]} / 1e6") MB of JSON; worst," \
    "$(thousands "${listed[worst]}") of $(thousands "$qsos") lines listed," \
    "$(thousands "${locators[worst]}") distinct locators, $(calc '%.1f' "${output[worst]} / 1e6") MB of JSON."
echo "\`torvix-stats check --json\` of them: realistic $(calc '%.1f' "${checkOutput[realistic]} / 1e6") MB" \
    "($(calc '%.2f' "${checkOutput[realistic]} / ${bytes[realistic]}")x the file), worst" \
    "$(calc '%.1f' "${checkOutput[worst]} / 1e6") MB ($(calc '%.2f' "${checkOutput[worst]} / ${bytes[worst]}")x)."
for mode in "${modes[@]}"; do
    echo
    echo "The $mode log:"
    echo
    echo "| command | CPUs | median time | time / torvix-stats | processor time | peak resident memory | memory / file size |"
    echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
    for cpus in "${cpuSets[@]}"; do
        for name in "${commands[@]}"; do
            key="$mode $cpus $name"
            echo "| ${label[$name]} | ${cpuCount[$cpus]} | $(calc '%.3f s' "${med[$key]}")" \
                "| $(calc '%.2f' "${med[$key]} / ${med[$mode $cpus stats]}")" \
                "| $(calc '%.3f s' "${cpuMed[$key]}")" \
                "| $(calc '%.1f MB' "${peak[$key]} * 1024 / 1e6")" \
                "| $(calc '%.2f' "${peak[$key]} * 1024 / ${bytes[$mode]}") |"
        done
    done
done
echo
echo "Processor time: user and system, of every thread and process. The pipeline's memory is that" \
    "of its largest process (sort)."

echo
echo "| goal | measured | |"
echo "| --- | ---: | --- |"
goal() { # text, measured, condition
    echo "| $1 | $2 | $(verdict "$3") |"
}
for cpus in "${cpuSets[@]}"; do
    n="${cpuCount[$cpus]}"
    within=$([ "$cpus" = all ] && echo 3 || echo 8)
    r="$(timesWc realistic "$cpus")"
    goal "realistic, $n CPUs: torvix-stats within ${within}x wc -l" "${r}x" "$r <= $within"
done
for cpus in "${cpuSets[@]}"; do
    r="$(timesWc worst "$cpus")"
    goal "worst, ${cpuCount[$cpus]} CPUs: torvix-stats within 10x wc -l" "${r}x" "$r <= 10"
done
for cpus in "${cpuSets[@]}"; do
    r="$(overStats realistic "$cpus" check)"
    goal "realistic, ${cpuCount[$cpus]} CPUs: check within 2x torvix-stats" "${r}x" "$r <= 2"
done
r="$(calc '%.2f' "${checkOutput[realistic]} / ${bytes[realistic]}")"
goal "realistic: check --json's output at most 3x the file" "${r}x" "$r <= 3"
for mode in "${modes[@]}"; do
    for cpus in "${cpuSets[@]}"; do
        n="${cpuCount[$cpus]}"
        r="$(overStats "$mode" "$cpus" checkCsv)"
        goal "$mode, $n CPUs: check --csv within 1.5x torvix-stats" "${r}x" "$r <= 1.5"
        r="$(overStats "$mode" "$cpus" checkJson)"
        goal "$mode, $n CPUs: check --json within 2.5x torvix-stats" "${r}x" "$r <= 2.5"
    done
done
for cpus in "${cpuSets[@]}"; do
    r="$(pipeOverStats realistic "$cpus")"
    goal "realistic, ${cpuCount[$cpus]} CPUs: torvix-stats at least 4x faster than cut \\| sort" \
        "${r}x" "$r >= 4"
done
for cpus in "${cpuSets[@]}"; do
    r="$(memoryOverFile realistic "$cpus")"
    goal "realistic, ${cpuCount[$cpus]} CPUs: peak memory at most 0.5x the file" "${r}x" "$r <= 0.5"
done
for mode in "${modes[@]}"; do
    limit=$([ "$mode" = realistic ] && echo 1.5 || echo 3)
    for cpus in "${cpuSets[@]}"; do
        r="$(memoryOverFile "$mode" "$cpus" checkJson)"
        goal "$mode, ${cpuCount[$cpus]} CPUs: check --json's peak memory at most ${limit}x the file" \
            "${r}x" "$r <= $limit"
    done
done
for cpus in "${cpuSets[@]}"; do
    r="$(pipeOverStats worst "$cpus")"
    goal "worst, ${cpuCount[$cpus]} CPUs: torvix-stats faster than cut \\| sort" "${r}x" "$r > 1"
done
for cpus in "${cpuSets[@]}"; do
    r="$(memoryOverFile worst "$cpus")"
    goal "worst, ${cpuCount[$cpus]} CPUs: peak memory at most 1.5x the file" "${r}x" "$r <= 1.5"
done
goal "every step fits N or N log N" "$((${#steps[@]} - badFits)) of ${#steps[@]}" \
    "${#steps[@]} > 0 && $badFits == 0"
for cpus in "${cpuSets[@]}"; do
    n="${cpuCount[$cpus]}"
    within=$([ "$cpus" = all ] && echo 2 || echo 10)
    t="${contestTime[1000 $cpus]}"
    goal "contest of 1,000 logs of 1,000 QSOs, $n CPUs: adjudicated in under $within s" \
        "$(calc '%.2f s' "$t")" "$t < $within"
done
for cpus in "${cpuSets[@]}"; do
    r="$(calc '%.2f' "${contestPeak[1000 $cpus]} * 1024 / ${contestBytes[1000]}")"
    goal "contest of 1,000 logs, ${cpuCount[$cpus]} CPUs: peak memory under 2x the logs" "${r}x" \
        "$r < 2"
done
for logs in "${contestSizes[@]}"; do
    goal "contest of $(thousands "$logs") logs: its verdicts counted as the generator's truth" \
        "${contestAgrees[$logs]}" "\"${contestAgrees[$logs]}\" == \"yes\""
    goal "contest of $(thousands "$logs") logs: at least 99.8 % of lines judged as the truth says" \
        "${contestRight[$logs]} %" "${contestRight[$logs]} >= 99.8"
    goal "contest of $(thousands "$logs") logs: no line loses points the truth gives it" \
        "${contestLost[$logs]}" "${contestLost[$logs]} == 0"
done
goal "contests of near calls: time grows at most as N^1.25 in the QSO lines (N log N)" \
    "N^$nearExponent" "$nearExponent <= 1.25"
if [ "$haveWindow" = 1 ]; then
    while read -r size filled shown; do
        case "$size" in
        10000) goal "window, 10,000 QSOs: panels shown in under 0.1 s" \
            "$(calc '%.3f s' "$shown")" "$shown < 0.1" ;;
        1000000) goal "window, realistic 1,000,000 QSOs: panels shown in under 0.3 s" \
            "$(calc '%.3f s' "$shown")" "$shown < 0.3" ;;
        esac
    done <"$work/window"
fi
if [ -s "$work/mappage" ]; then
    while read -r file launch renderer page; do
        size="$(basename "$file" .edi)"
        size="${size#window-}"
        case "$size" in
        100000) goal "window, 100,000 QSOs: map page drawn within 1 s of launch" \
            "$(calc '%.2f s' "$launch")" "$launch < 1" ;;
        1000000) goal "window, 1,000,000 QSOs: map page drawn within 3 s of launch" \
            "$(calc '%.2f s' "$launch")" "$launch < 3" ;;
        esac
        goal "window, $(thousands "$size") QSOs: the page's renderer under 600 MB" \
            "$(calc '%.0f MB' "$renderer / 1e6")" "$renderer < 600e6"
    done <"$work/mappage"
fi
echo
echo "torvix-stats against wc -l and cut | sort: the ratio of their median times; peak memory against the file's size."

if [ "$haveWindow" = 1 ]; then
    echo
    echo "| window, from the file's choice | panels filled | panels shown |"
    echo "| --- | ---: | ---: |"
    while read -r size filled shown; do
        echo "| $(thousands "$size") QSOs | $(calc '%.3f s' "$filled") | $(calc '%.3f s' "$shown") |"
    done <"$work/window"
    echo
    echo "Realistic logs. Shown: after the events the load queued (the panels' repaint) are" \
        "processed; offscreen."
    if [ -s "$work/mappage" ]; then
        echo
        echo "| window, from its launch with the log | map page drawn | of which from the page's data request | renderer's peak memory |"
        echo "| --- | ---: | ---: | ---: |"
        while read -r file launch renderer page; do
            size="$(basename "$file" .edi)"
            echo "| $(thousands "${size#window-}") QSOs | $(calc '%.2f s' "$launch") |" \
                "$(calc '%.2f s' "$page") | $(calc '%.0f MB' "$renderer / 1e6") |"
        done <"$work/mappage"
        echo
        echo "Under xvfb-run; drawn: two frames after the page shows the log; the renderer's" \
            "peak resident memory (VmHWM); median of $(( runs < 3 ? runs : 3 )) launches."
    fi
else
    echo
    echo "The window is not built here ($bin/bench/torvix-window-bench is missing): no window figures."
fi

echo
echo "| contest (\`torvix-stats contest --json\`) | logs' size | QSO lines | CPUs | median time | processor time | peak resident memory | memory / logs' size |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for logs in "${contestSizes[@]}"; do
    for cpus in "${cpuSets[@]}"; do
        key="$logs $cpus"
        echo "| $(thousands "$logs") logs | $(calc '%.1f MB' "${contestBytes[$logs]} / 1e6")" \
            "| $(thousands "${contestLines[$logs]}") | ${cpuCount[$cpus]}" \
            "| $(calc '%.3f s' "${contestTime[$key]}") | $(calc '%.3f s' "${contestCpu[$key]}")" \
            "| $(calc '%.1f MB' "${contestPeak[$key]} * 1024 / 1e6")" \
            "| $(calc '%.2f' "${contestPeak[$key]} * 1024 / ${contestBytes[$logs]}") |"
    done
done
echo
echo "Contests of \`bench/torvix-contestgen --seed 1 --qsos 1000 --errors 10000\`: about 1,000 QSOs" \
    "a log, every kind of error at 1% of the lines; median of $runs runs for 1,000 logs, one run" \
    "for 10,000."
if [ "${#contestSizes[@]}" -gt 1 ]; then
    grow="$(calc '%.1f' "${contestTime[10000 all]} / ${contestTime[1000 all]}")"
    nlogn="$(calc '%.1f' "${contestLines[10000]} * log(${contestLines[10000]}) / (${contestLines[1000]} * log(${contestLines[1000]}))")"
    echo "From 1,000 to 10,000 logs the time grows ${grow}x; N log N in the QSO lines gives ${nlogn}x."
fi
echo "Lines judged as the generator's truth says (\`torvix-contestgen --judge\`):" \
    "$(for logs in "${contestSizes[@]}"; do echo "$(thousands "$logs") logs ${contestRight[$logs]} %,"; done)" \
    "lines losing points the truth gives them: $(for logs in "${contestSizes[@]}"; do echo "${contestLost[$logs]}"; done)."

echo
echo "| contest of near calls | QSO lines | cross-check, $(nproc) CPUs | lines judged as the truth |"
echo "| --- | ---: | ---: | ---: |"
for logs in "${nearSizes[@]}"; do
    echo "| $(thousands "$logs") logs | $(thousands "${nearLines[$logs]}")" \
        "| $(calc '%.3f s' "${nearTime[$logs]}") | ${nearRight[$logs]} % |"
done
echo
echo "\`bench/torvix-contestgen --seed 3 --qsos 100 --errors 10000 --near-calls --active-minutes 120\`:" \
    "calls DL1 and three letters of eight (most within two edits of many others), every QSO in the" \
    "first two hours. Time of the cross-check alone (\`torvix-contestgen --judge\`), median of 3 runs;" \
    "fitted exponent in the QSO lines: $nearExponent."

echo
echo "| statistics of 20,000 QSOs | median time |"
echo "| --- | ---: |"
echo "| the load's statistics | $(calc '%.2f ms' "$(value fast_seconds "$compare") * 1000") |"
echo "| the all-pairs passes | $(calc '%.2f s' "$(value oracle_seconds "$compare")") |"
echo
echo "The all-pairs passes take $(calc '%.0f' "$(value oracle_seconds "$compare") / $(value fast_seconds "$compare")")" \
    "times as long; both give the same panels: $(value equal "$compare")" \
    "($(value locators "$compare") locators, $(value squares "$compare") squares)."

echo
echo "| step, 1,000 to 1,000,000 QSOs | time at 1,000,000 | fitted complexity | RMS of the fit |"
echo "| --- | ---: | --- | ---: |"
for step in "${steps[@]}"; do
    at="$(awk -v s="$step/1000000" '$1 == s {print $2 " " $3}' "$work/steps")"
    big="$(awk -v s="${step}_BigO" '$1 == s {print $3}' "$work/steps")"
    rms="$(awk -v s="${step}_RMS" '$1 == s {print $2 " " $3}' "$work/steps")"
    echo "| ${step#BM_} | $at | $big | $rms |"
done

for mode in "${modes[@]}"; do
    echo
    echo "Where \`torvix-stats --json\` spends its instructions on the $mode log (callgrind, every" \
        "thread; own instructions, inlined code included):"
    echo
    echo "| function | share | instructions |"
    echo "| --- | ---: | ---: |"
    while IFS=$'\t' read -r function share count; do
        if [ "$function" = TOTAL ]; then
            total="$count"
            continue
        fi
        echo "| \`$function\` | $share % | $(thousands "$count") |"
    done < <(topFunctions "$mode")
    echo "| all | 100 % | $(thousands "$total") |"
done

echo
echo "The checker's findings per log on logs shaped like real contests (\`bench/findings-report.sh\`:" \
    "\`torvix-loggen --mode national|iaru\`, seeds 1 to ${TORVIX_FINDINGS_LOGS:-200}, checked by" \
    "\`torvix-stats check --json\` of this build$([ -n "${TORVIX_BEFORE:-}" ] && echo " and of \`$TORVIX_BEFORE\`")):"
echo
bench/findings-report.sh "$bin"
