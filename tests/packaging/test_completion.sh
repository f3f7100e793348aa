#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of torvix-stats, run as bash runs it on Tab: what it offers for each kind of
# word; that every option it offers is one the command takes in that place (not a usage error),
# and every option of --help is offered somewhere; and that each encoding it offers is accepted.
#   test_completion.sh COMPLETION_FILE TORVIX_STATS FIXTURES_DIR
set -uo pipefail
completion="$(realpath "$1")" stats="$(realpath "$2")" fixtures="$(realpath "$3")"
# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion || {
    echo "bash-completion is missing; scripts/setup.sh --tests installs it" >&2
    exit 1
}
# shellcheck source=/dev/null
source "$completion"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# What Tab offers after the words given, the last being the one completed.
offered() {
    COMP_WORDS=(torvix-stats "$@")
    COMP_CWORD=$#
    COMP_LINE="torvix-stats $*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _torvix_stats torvix-stats "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}
expect() { # description, expected words (one string), words typed...
    local what="$1" want="$2"
    shift 2
    local got
    got="$(offered "$@" | tr '\n' ' ' | sed 's/ $//')"
    [ "$got" = "$want" ] || fail "$what: offered '$got', expected '$want'"
}

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/journaux"
touch "$work/a.edi" "$work/B.EDI" "$work/c.Edi" "$work/notes.txt" "$work/cty.dat"
cd "$work" || exit 1

expect "options" "--encoding --help --json --version" --
expect "check's options" "--active-calls --csv --cty --encoding --help --json --master-scp --max-logs --rules --version" check --
expect "a prefix" "--csv --cty" check --c
expect "no check option without check" "" --c
expect "subcommand and logs" "B.EDI a.edi adif c.Edi check contest from-adif journaux stats" ""
expect "a subcommand's prefix" "check" ch
expect "stats's options" "--csv --cty --encoding --help --json --max-logs --rules --version" stats --
expect "contest's options" \
    "--csv --cty --encoding --help --html --json --max-logs --rules --tolerance --ubn --version" \
    contest --
expect "shipped rules" "iaru-r1-vhf" contest --rules i
expect "shipped rules for check" "ok-activity" check --rules o
expect "folders for --html" "journaux" contest --html ""
expect "logs, any case, and folders" "B.EDI a.edi c.Edi journaux" check ""
expect "no subcommand after a file" "B.EDI a.edi c.Edi journaux" a.edi ""
expect "encodings" "windows-1250 windows-1251 windows-1252" --encoding w
expect "encoding after =" "ISO-8859-1 ISO-8859-2 ISO-8859-5" --encoding=I
expect "any file for --cty" "B.EDI a.edi c.Edi cty.dat journaux notes.txt" check --cty ""
expect "nothing after --version" "" --version ""

# Every option offered, in its place, is taken: with a value where it needs one, the command
# must not answer with a usage error (2).
log="$fixtures/log-crlf.edi"
valueOf() {
    case "$1" in
    --encoding) echo UTF-8 ;;
    --cty | --master-scp) echo /dev/null ;;
    --rules) echo iaru-r1-vhf ;;
    --tolerance) echo 5 ;;
    --max-logs) echo 10 ;;
    --html | --ubn) echo "$work/sortie" ;;
    --output) echo "$work/sortie.out" ;;
    --band) echo 2m ;;
    --call) echo F6KXX ;;
    --locator) echo JN18DQ ;;
    --section) echo SINGLE ;;
    --contest) echo Essai ;;
    esac
}
declare -A offeredOptions=()
for mode in plain check stats contest adif from-adif; do
    words=()
    [ "$mode" != plain ] && words=("$mode")
    for option in $(offered "${words[@]}" --); do
        offeredOptions[$option]=1
        value="$(valueOf "$option")"
        status=0
        "$stats" "${words[@]}" "$option" ${value:+"$value"} "$log" >/dev/null 2>&1 || status=$?
        [ "$status" -ne 2 ] || fail "$mode: $option is offered but the command refuses it"
    done
done
for option in $("$stats" --help | grep -oE -- '(^|[ [])--[a-z][a-z-]*' | sed 's/^[ [] *//' | sort -u); do
    [ -n "${offeredOptions[$option]:-}" ] || fail "--help names $option, which is never offered"
done

for encoding in $(offered --encoding ""); do
    "$stats" --encoding "$encoding" "$log" >/dev/null 2>&1 ||
        fail "the encoding $encoding is offered but refused"
done

if [ "$failures" -gt 0 ]; then
    echo "$failures problems" >&2
    exit 1
fi
echo "completion checked: ${#offeredOptions[@]} options"
