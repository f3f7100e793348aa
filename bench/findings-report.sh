#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The checker's findings per log on logs shaped like real contests: national (a ring-scored
# activity contest) and IARU (24 hours by the kilometre), generated with the faults real logs show
# (bench/torvix-loggen --mode national|iaru), checked by `torvix-stats check --json` of the build
# given, and of an earlier one when TORVIX_BEFORE names its torvix-stats. Prints Markdown.
#   bench/findings-report.sh BUILD_DIR
#   TORVIX_BEFORE=FILE          an earlier torvix-stats, run as it is (with no option it may lack)
#   TORVIX_FINDINGS_LOGS=N      logs of each shape (default 200), seeds 1 to N
set -euo pipefail
bin="${1:?usage: bench/findings-report.sh BUILD_DIR}"
logs="${TORVIX_FINDINGS_LOGS:-200}"
before="${TORVIX_BEFORE:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The checker's status says what it found (3: some log has an error); any other but 0 is a failure.
check() { # output file, command...
    local out="$1" status=0
    shift
    "$@" >"$out" || status=$?
    if [ "$status" != 0 ] && [ "$status" != 3 ]; then
        echo "findings-report.sh: $* failed (status $status)" >&2
        exit 1
    fi
}

for shape in national iaru; do
    rules=$([ "$shape" = national ] && echo ok-activity || echo iaru-r1-vhf)
    mkdir -p "$work/$shape" "$work/$shape-faults"
    for seed in $(seq 1 "$logs"); do
        name="$(printf '%s-%04d' "$shape" "$seed")"
        "$bin/bench/torvix-loggen" --mode "$shape" --seed "$seed" -o "$work/$shape/$name.edi" \
            --faults "$work/$shape-faults/$name"
    done
    # A contest manager names the contest's rules; without them the program takes the shipped
    # rules whose TName patterns name the log's contest, else the IARU kilometre rule.
    check "$work/$shape.rules.jsonl" "$bin/cli/torvix-stats" check --json --rules "$rules" "$work/$shape"
    check "$work/$shape.named.jsonl" "$bin/cli/torvix-stats" check --json "$work/$shape"
    if [ -n "$before" ]; then
        check "$work/$shape.before.jsonl" "$before" check --json "$work/$shape"
    fi
done

python3 - "$work" "$logs" "$([ -n "$before" ] && echo 1 || echo 0)" <<'EOF'
import collections, json, os, statistics, sys

work, logs, haveBefore = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "1"
levels = ("errors", "warnings", "notes")
runs = (["before"] if haveBefore else []) + ["named", "rules"]
titles = {"before": "before", "named": "after, rules by TName", "rules": "after, `--rules`"}
rulesOf = {"national": "ok-activity", "iaru": "iaru-r1-vhf"}

def read(shape, run):
    with open(os.path.join(work, f"{shape}.{run}.jsonl"), encoding="utf-8") as f:
        found = [json.loads(line) for line in f if line.strip()]
    bad = [d["file"] for d in found if d.get("error") is not None or "report" not in d]
    if len(found) != logs or bad:
        sys.exit(f"findings-report.sh: {shape} {run}: {len(found)} logs read of {logs}, unchecked {bad[:3]}")
    return found

def fmt(x):
    return f"{x:.1f}".rstrip("0").rstrip(".") if x != int(x) else str(int(x))

data = {(s, r): read(s, r) for s in rulesOf for r in runs}
print(f"| shape ({logs} logs each) | check | errors: mean | median | warnings: mean | median "
      "| notes: mean | median | logs without error |")
print("| --- | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: |")
for shape in rulesOf:
    for run in runs:
        reports = [d["report"] for d in data[shape, run]]
        cells = []
        for level in levels:
            counts = [r[level] for r in reports]
            cells += [f"{statistics.mean(counts):.1f}", fmt(statistics.median(counts))]
        clean = sum(1 for r in reports if r["errors"] == 0) / len(reports)
        print(f"| {shape} | {titles[run]} | " + " | ".join(cells) + f" | {clean:.0%} |".replace("%", " %"))

print()
faults = collections.Counter()
for shape in rulesOf:
    folder = os.path.join(work, f"{shape}-faults")
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            for code in f.read().split():
                faults[shape, code] += 1
    shares = sorted(((n, c) for (s, c), n in faults.items() if s == shape), reverse=True)
    clean = logs - sum(1 for name in os.listdir(folder)
                       if os.path.getsize(os.path.join(folder, name)) > 0)
    print(f"Faults of the {shape} logs (logs of {logs} with each): " +
          ", ".join(f"{c} {n}" for n, c in shares) + f"; none {clean}.")
print()
named = {shape: sum(1 for d in data[shape, "named"] if d.get("rules")) for shape in rulesOf}
print(f"Logs whose TName names shipped rules (judged by them without `--rules`): national "
      f"{named['national']} of {logs}, IARU {named['iaru']} of {logs}.")

# The codes with the most findings per log, before and after.
print()
print("| shape | code | " + " | ".join(f"{titles[r]}: per log" for r in runs) + " |")
print("| --- | --- | " + " | ".join("---:" for _ in runs) + " |")
for shape in rulesOf:
    per = {r: collections.Counter(f["code"] for d in data[shape, r] for f in d["report"]["findings"])
           for r in runs}
    codes = collections.Counter()
    for r in runs:
        codes.update(per[r])
    for code, _ in codes.most_common(8):
        print(f"| {shape} | `{code}` | " +
              " | ".join(f"{per[r][code] / logs:.2f}" for r in runs) + " |")
EOF
