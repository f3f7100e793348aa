#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages help2man wrote, as man and groff read them: no warning, the French sections,
# the accents intact (in any locale: the page says it is UTF-8), and the examples' commands.
#   test_manpages.sh MAN_DIR
set -uo pipefail
dir="$1"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pages=("$dir"/*.1)
[ -e "${pages[0]}" ] || fail "no manual page in $dir"
for page in "${pages[@]}"; do
    name="$(basename "$page" .1)"
    warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "man warns on $name.1: $warnings"
    warnings="$(groff -man -k -Tutf8 -ww -z "$page" 2>&1)"
    [ -z "$warnings" ] || fail "groff warns on $name.1: $warnings"
    # Under the C locale too, man must read the accents as UTF-8.
    rendered="$(LC_ALL=C.UTF-8 MANWIDTH=100 man -l "$page" 2>/dev/null)"
    for section in NOM SYNOPSIS DESCRIPTION EXEMPLES "VOIR AUSSI"; do
        grep -qx "$section" <<<"$rendered" || fail "$name.1 has no section $section"
    done
    grep -q "fenêtre" <<<"$rendered" || fail "$name.1 lost its accents"
    grep -q "Usage" <<<"$rendered" && fail "$name.1 shows the help's usage line as text"
    grep -q '^\.SH NAME\|^\.SH "SEE ALSO"' "$page" && fail "$name.1 has English section names"
done
if [ -e "$dir/torvix-stats.1" ]; then
    rendered="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$dir/torvix-stats.1" 2>/dev/null)"
    for synopsis in "torvix-stats [--json] [--encoding NOM] FICHIER..." \
        "torvix-stats check [--json | --csv] [--encoding NOM] [--cty FICHIER] [--active-calls [--master-scp FICHIER]] [--rules FICHIER|NOM] [--max-logs N] FICHIER|DOSSIER..."; do
        grep -qF -- "$synopsis" <<<"$rendered" || fail "torvix-stats.1 lacks the synopsis: $synopsis"
    done
    grep -qF -- "torvix-stats check --csv journaux/" <<<"$rendered" ||
        fail "torvix-stats.1 lacks its examples"
fi
if [ "$failures" -gt 0 ]; then
    echo "$failures problems" >&2
    exit 1
fi
echo "manual pages checked: ${#pages[@]}"
