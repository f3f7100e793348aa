#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into an empty folder and checks what a Debian system gets: every file in its
# place, the desktop entry and the AppStream metadata as their validators see them (no warning,
# no hint), manual pages that groff renders without a warning and that name every option of the
# program's --help, and the examples of torvix-stats's page that run as written.
#   check_install.sh BUILD_DIR SOURCE_DIR WITH_WINDOW(0|1)
set -euo pipefail
build="$1" source="$2" withWindow="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
root="$work/root"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$root/usr" >/dev/null
share="$root/usr/share"
expected=(
    usr/bin/torvix-stats
    usr/share/man/man1/torvix-stats.1.gz
    usr/share/bash-completion/completions/torvix-stats
    usr/share/doc/torvix-statistiques/copyright
    usr/share/doc/torvix-statistiques/changelog.gz
    usr/share/torvix-statistiques/rules/iaru-r1-vhf.rules
    usr/share/torvix-statistiques/rules/ok-activity.rules
    usr/share/torvix-statistiques/rules/exemple-anneaux.rules
)
if [ "$withWindow" = 1 ]; then
    expected+=(
        usr/bin/Torvix_Statistiques
        usr/share/man/man1/Torvix_Statistiques.1.gz
        usr/share/applications/torvix-statistiques.desktop
        usr/share/metainfo/org.example.torvix.statistiques.metainfo.xml
        usr/share/mime/packages/torvix-statistiques.xml
        usr/share/icons/hicolor/128x128/apps/torvix-statistiques.png
        usr/share/icons/hicolor/scalable/apps/torvix-statistiques.svg
        usr/share/icons/hicolor/48x48/mimetypes/text-x-reg1test.png
        usr/share/icons/hicolor/128x128/mimetypes/text-x-reg1test.png
        usr/share/icons/hicolor/scalable/mimetypes/text-x-reg1test.svg
    )
fi
for path in "${expected[@]}"; do
    [ -f "$root/$path" ] || fail "not installed: /$path"
done
# Nothing else: a file the list does not know is a file nobody checks.
while read -r path; do
    printf '%s\n' "${expected[@]}" | grep -qxF "$path" || fail "installed but not expected: /$path"
done < <(cd "$root" && find . -type f -printf '%P\n')
for path in usr/bin/torvix-stats usr/bin/Torvix_Statistiques; do
    if [ -f "$root/$path" ] && [ ! -x "$root/$path" ]; then
        fail "not executable: /$path"
    fi
done

if [ "$withWindow" = 1 ]; then
    out="$(desktop-file-validate "$share/applications/torvix-statistiques.desktop" 2>&1)" ||
        fail "desktop-file-validate failed"
    [ -z "$out" ] || fail "desktop-file-validate: $out"
    # The tree as a whole: the metainfo, and the desktop entry and icon it points to. With the
    # network checks on: the metainfo names no address, so they pass offline too.
    out="$(appstreamcli validate-tree --pedantic --strict "$root" 2>&1)" ||
        fail "appstreamcli validate-tree failed: $out"
    if grep -qE '^ *[EWIP]: ' <<<"$out"; then
        fail "appstreamcli validate-tree: $out"
    fi
    xmllint --noout "$share/mime/packages/torvix-statistiques.xml" || fail "MIME entry: bad XML"
fi

# The changelog is one dpkg reads, and its newest entry is the programs' version.
zcat "$share/doc/torvix-statistiques/changelog.gz" >"$work/changelog"
logged="$(dpkg-parsechangelog -l "$work/changelog" -S Version)" || fail "dpkg-parsechangelog failed"
version="$("$root/usr/bin/torvix-stats" --version | sed -n '1s/^torvix-stats //p')"
[ "$logged" = "$version" ] || fail "the changelog's newest version is '$logged', the program's '$version'"

# The manual pages: no groff warning, and every option the program's help names.
for page in "$share"/man/man1/*.1.gz; do
    program="$(basename "$page" .1.gz)"
    warnings="$(zcat "$page" | groff -man -k -Tutf8 -ww -z 2>&1)" || fail "groff failed on $page"
    [ -z "$warnings" ] || fail "groff warnings on $program.1: $warnings"
    rendered="$(zcat "$page" | groff -man -k -Tutf8 -P-cbou 2>/dev/null)"
    helpOptions="$(LC_ALL=C.UTF-8 "$root/usr/bin/$program" --help | grep -oE -- '(^|[ [])--?[a-z][a-z-]*' |
        sed 's/^[ [] *//' | sort -u)"
    [ -n "$helpOptions" ] || fail "$program --help names no option"
    for option in $helpOptions; do
        grep -qF -- "$option" <<<"$rendered" || fail "$program.1 lacks $option of --help"
    done
    grep -qF "$("$root/usr/bin/$program" --version | head -1)" <<<"$rendered" ||
        fail "$program.1 does not carry the program's version"
done

# The examples of torvix-stats.1, run as written in a folder holding the files they name: none
# may be a usage error (exit status 2) or crash.
examples="$work/examples"
mkdir -p "$examples/journaux/sous-dossier"
cp "$source/tests/data/log-crlf.edi" "$examples/journal.edi"
cp "$source/tests/data/log-lf.edi" "$examples/a.edi"
cp "$source/tests/data/log-check.edi" "$examples/journaux/"
cp "$source/tests/data/log-cp1252.edi" "$examples/journaux/sous-dossier/"
ran=0
while IFS= read -r command; do
    command="${command#"${command%%[![:space:]]*}"}"
    status=0
    (cd "$examples" && PATH="$root/usr/bin:$PATH" bash -c "$command" >/dev/null 2>&1) || status=$?
    ran=$((ran + 1))
    if [ "$status" -eq 2 ] || [ "$status" -ge 126 ]; then
        fail "example of torvix-stats.1 exits with $status: $command"
    fi
done < <(sed -n '/^\[EXEMPLES\]/,/^\[/{/^\\fB/p}' "$source/packaging/torvix-stats.h2m" |
    sed 's/\\f[BR]//g; s/\\-/-/g')
[ "$ran" -gt 0 ] || fail "torvix-stats.1 has no example"

if [ "$failures" -gt 0 ]; then
    echo "$failures problems" >&2
    exit 1
fi
echo "installation checked: ${#expected[@]} files, $ran examples run"
