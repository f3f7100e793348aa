#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# What the statistics add to a command's time, on logs of 1,000,000 QSOs: `torvix-stats check
# --json` against `torvix-stats stats --json` (the same check, then the statistics), on the
# realistic log of torvix-loggen (where most QSOs are worked-before duplicates) and on a log where
# every QSO counts (distinct calls, valid locators and points, spread over 24 hours). Runs are
# interleaved; check runs without the call list (stats reads none); prints the medians of the wall and processor times and the load of the machine.
#   bench/stats-overhead.sh BUILD_DIR [RUNS]   (RUNS: default 7)
set -euo pipefail
bin="$(realpath "$1")"
runs="${2:-7}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

"$bin/bench/torvix-loggen" --seed 1 --mode realistic 1000000 -o "$work/realistic.edi"
# Every QSO counts: a call of its own (F0AAA, G0AAA, ...), a locator of JN/JO/IN/IO drawn from a fixed sequence, its points by
# the distance rule (111.2 km per degree between the centres, whole km plus one).
awk 'BEGIN {
    srand(1); pi = atan2(0, -1); r = pi / 180
    printf "[REG1TEST;1]\r\nTDate=20250906;20250907\r\nPCall=F6KXX\r\nPWWLo=JN18DQ\r\n"
    printf "PBand=144 MHz\r\nPSect=SINGLE\r\n[Remarks]\r\n[QSORecords;1000000]\r\n"
    slat = 40 + 8 + 16 / 24 + 1 / 48; slon = -180 + 180 + 2 + 3 * 2 / 24 + 1 / 24
    split("I J", f1, " "); split("N O", f2, " "); split("F G DL ON PA OK SP HA OE I", p, " ")
    for (k = 0; k < 1000000; k++) {
        a = f1[1 + int(rand() * 2)]; b = f2[1 + int(rand() * 2)]
        d1 = int(rand() * 10); d2 = int(rand() * 10); s1 = int(rand() * 24); s2 = int(rand() * 24)
        lon = -180 + 20 * (a == "I" ? 8 : 9) + 2 * d1 + s1 * 2 / 24 + 1 / 24
        lat = -90 + 10 * (b == "N" ? 13 : 14) + d2 + s2 / 24 + 1 / 48
        h = sin((lat - slat) * r / 2) ^ 2 + cos(slat * r) * cos(lat * r) * sin((lon - slon) * r / 2) ^ 2
        s = sqrt(h > 1 ? 1 : h); km = 2 * atan2(s, sqrt(1 - s * s)) / r * 111.2
        minute = int(k * 1440 / 1000000)
        n = int(k / 100)
        call = p[1 + k % 10] (int(k / 10) % 10) sprintf("%c%c%c", 65 + int(n / 676), 65 + int(n / 26) % 26, 65 + n % 26)
        printf "250906;%02d%02d;%s;1;59;001;59;001;;%s%s%d%d%c%c;%d;;;;\r\n", minute / 60, minute % 60, \
            call, a, b, d1, d2, 65 + s1, 65 + s2, int(km) + 1
    }
}' >"$work/counted.edi"

loadBefore="$(cut -d' ' -f1-3 /proc/loadavg)"
declare -A times cpu
for round in $(seq 0 "$runs"); do
    for log in realistic counted; do
        for command in check stats; do
            # check exits with 3 when a log has an error: that is an answer, not a failure.
            # Without the call list, as stats has none: its million notes would swell the report.
            extra=()
            [ "$command" = check ] && extra=(--master-scp /dev/null)
            out="$("$bin/bench/torvix-measure" --runs 1 --warmups 0 -- sh -c \
                '"$0" "$@"; [ $? -le 3 ]' "$bin/cli/torvix-stats" "$command" --json "${extra[@]}" \
                "$work/$log.edi")"
            [ "$round" -eq 0 ] && continue # the first round fills the page cache
            times[$log $command]+="$(sed -E 's/.*median_seconds=([^ ]+).*/\1/' <<<"$out") "
            cpu[$log $command]+="$(sed -E 's/.*cpu_seconds=([^ ]+).*/\1/' <<<"$out") "
        done
    done
done
median() { tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort -g |
    awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

echo "machine: $(nproc) processors, load $loadBefore before, $(cut -d' ' -f1-3 /proc/loadavg) after;" \
    "$runs runs each"
for log in realistic counted; do
    check="$(median "${times[$log check]}")" stats="$(median "${times[$log stats]}")"
    printf '%-9s check --json %.3f s (cpu %.3f s)   stats --json %.3f s (cpu %.3f s)   ratio %.2f\n' \
        "$log" "$check" "$(median "${cpu[$log check]}")" "$stats" "$(median "${cpu[$log stats]}")" \
        "$(awk "BEGIN {print $stats / $check}")"
done
