#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package's checks: lintian and the programs' hardening, then its install test, in a
# clean Debian 12 root that debootstrap makes from Debian's archive: `apt-get install ./torvix-statistiques_....deb` (apt fetches what it depends
# on), then, from the installed paths, `torvix-stats --version`, a load of a fixture and the
# checker's country table from hamradio-files, the EDI file type in the system's MIME database,
# and the installed window started under Xvfb; then `apt-get purge --autoremove` and a check that
# the root holds again exactly the files and packages it held before.
# Usage (as root): scripts/package-test.sh [DEB]; without DEB it runs scripts/package.sh first.
# The root as debootstrap made it (with Xvfb) and the packages apt fetched are kept in
# build/package-test/, so that a second run fetches nothing. TORVIX_DEBIAN_MIRROR sets the mirror.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ "$(id -u)" -ne 0 ]; then
    echo "package-test.sh: run it as root (debootstrap and chroot need it)" >&2
    exit 1
fi
# Everything runs in a mount namespace of its own: the root's /proc, /dev and /tmp go away with
# it, however the test ends.
if [ -z "${TORVIX_PACKAGE_TEST_NS:-}" ]; then
    exec env TORVIX_PACKAGE_TEST_NS=1 unshare --mount --propagation private -- "$0" "$@"
fi

started=$SECONDS
deb="${1:-}"
if [ -z "$deb" ]; then
    deb="$(scripts/package.sh | tail -1)"
fi
deb="$(realpath "$deb")"
cache="$PWD/build/package-test"
mirror="${TORVIX_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
suite=bookworm
# What the root holds before the package: Debian's minimal base, an X server for the window and
# the tool that lists its windows.
tools=(xvfb xauth x11-utils)
recipe="$suite $mirror ${tools[*]} 2"
base="$cache/base.tar"
archives="$cache/archives"
root="$cache/root"
mkdir -p "$cache" "$archives/partial"
for tool in debootstrap chroot unshare; do
    command -v "$tool" >/dev/null || {
        echo "package-test.sh: $tool is missing; scripts/setup.sh --tests installs it" >&2
        exit 1
    }
done

step() { echo "package-test: $* ($((SECONDS - started)) s)"; }
fail() {
    echo "package-test: FAILED: $*" >&2
    exit 1
}

# The kernel's file systems and the shared package cache, mounted into the root.
mountAll() {
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount --bind /dev "$root/dev"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mount -t tmpfs tmpfs "$root/tmp"
    mount --bind "$archives" "$root/var/cache/apt/archives"
}
unmountAll() {
    for path in var/cache/apt/archives tmp dev/shm dev/pts dev sys proc; do
        umount "$root/$path" 2>/dev/null || umount -l "$root/$path" 2>/dev/null || true
    done
}
inRoot() {
    chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}

# The base root, made once and kept as a tarball; made again when its recipe changes or when it
# is older than two weeks (Debian's point releases move the archive on).
if [ ! -f "$base" ] || [ "$(cat "$cache/base.recipe" 2>/dev/null)" != "$recipe" ] ||
    [ -n "$(find "$base" -mtime +14)" ]; then
    step "making the base root with debootstrap ($suite, $mirror)"
    rm -rf "$root" "$base"
    mkdir -p "$cache/debootstrap"
    debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$suite" "$root" "$mirror" \
        >"$cache/debootstrap.log" 2>&1 || {
        tail -20 "$cache/debootstrap.log" >&2
        fail "debootstrap failed (log: $cache/debootstrap.log)"
    }
    cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb http://deb.debian.org/debian-security $suite-security main
EOF
    # No service starts inside the root.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    mountAll
    inRoot apt-get update -q >/dev/null
    inRoot apt-get dist-upgrade -y -q >/dev/null
    inRoot apt-get install -y -q --no-install-recommends "${tools[@]}" >/dev/null
    unmountAll
    tar -C "$root" -cf "$base.new" .
    mv "$base.new" "$base"
    echo "$recipe" >"$cache/base.recipe"
fi

# Debian's checks of the package itself, before any install: lintian (run as nobody, as it asks
# not to run as root) fails the test on any error or warning and on any hardening tag; every
# program is a position-independent executable, bound at start-up (BIND_NOW) with read-only
# relocations, with the stack protector and _FORTIFY_SOURCE's checked functions.
step "lintian $(basename "$deb")"
command -v lintian >/dev/null || fail "lintian is missing; scripts/setup.sh --tests installs it"
checks="$(mktemp -d)"
chmod 755 "$checks"
cp "$deb" "$checks/"
lintian_out="$(setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME="$checks" \
    lintian --display-info --fail-on error,warning "$checks/$(basename "$deb")" 2>&1)" || {
    echo "$lintian_out" >&2
    fail "lintian found errors or warnings"
}
[ -z "$lintian_out" ] || echo "$lintian_out" | sed 's/^/  /'
if grep -q 'hardening-' <<<"$lintian_out"; then
    fail "lintian: a program lacks a hardening feature"
fi
unpacked="$checks/root"
dpkg-deb -x "$deb" "$unpacked"
for program in "$unpacked"/usr/bin/*; do
    name="${program#"$unpacked"}"
    dynamic="$(readelf -dW "$program")"
    grep -q 'Flags:.* NOW' <<<"$dynamic" || fail "$name is not bound at start-up (BIND_NOW)"
    grep -q 'Flags:.* PIE' <<<"$dynamic" || fail "$name is not position-independent"
    readelf -lW "$program" | grep -q GNU_RELRO || fail "$name has no read-only relocations"
    symbols="$(readelf --dyn-syms -W "$program")"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
    grep -qE '__[a-z_]+_chk' <<<"$symbols" || fail "$name calls no fortified function"
done
# The metainfo as installed, with the validator's network checks on (it names no address).
for metainfo in "$unpacked"/usr/share/metainfo/*.metainfo.xml; do
    out="$(appstreamcli validate --pedantic --strict "$metainfo" 2>&1)" ||
        fail "appstreamcli validate ${metainfo#"$unpacked"}: $out"
done
rm -rf "$checks"
echo "  every program hardened (PIE, BIND_NOW, RELRO, stack protector, fortify)"

step "a fresh root from the base"
rm -rf "$root"
mkdir -p "$root"
tar -C "$root" -xf "$base"
mountAll
cp "$deb" "$root/tmp/"
mkdir -p "$root/tmp/fixtures"
cp tests/data/log-crlf.edi tests/data/error-no-section.edi "$root/tmp/fixtures/"

# What the root holds: its packages, and every file (with its checksum), link and folder, but for
# the package manager's own records and caches, logs and /tmp.
snapshot() {
    local prune=(\( -path /tmp -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache
        -o -path /var/log \) -prune -o)
    inRoot dpkg-query -W -f '${Package} ${Version} ${Status}\n' >"$1.packages"
    inRoot find / -xdev "${prune[@]}" -type f -print0 | sort -z |
        inRoot xargs -0 -r md5sum >"$1.files"
    inRoot find / -xdev "${prune[@]}" -type l -printf '%p -> %l\n' | sort >"$1.links"
    inRoot find / -xdev "${prune[@]}" -type d -printf '%p %m\n' | sort >"$1.folders"
}
# Run as root, Qt WebEngine's zygote process makes the empty folder "locales" beside itself
# (Chromium's locale folder, created when missing; an ordinary user may not write there, so only
# root gets it). It is the one difference allowed, and it is reported.
rootOnlyFolder="/usr/lib/qt6/libexec/locales 700"
# Fails, showing the differences, unless two snapshots are the same.
same() { # snapshot, snapshot, what differs
    local differ=0
    if grep -qxF "$rootOnlyFolder" "$2.folders" && ! grep -qxF "$rootOnlyFolder" "$1.folders"; then
        echo "  (as root, Qt WebEngine made ${rootOnlyFolder% *}: allowed)"
        grep -vxF "$rootOnlyFolder" "$2.folders" >"$2.folders.allowed" || true
        mv "$2.folders.allowed" "$2.folders"
    fi
    for kind in packages folders links files; do
        if ! diff -u "$1.$kind" "$2.$kind" >"$2.$kind.diff"; then
            echo "package-test: $3 ($kind):" >&2
            grep -E '^[-+][^-+]' "$2.$kind.diff" | head -40 >&2
            differ=1
        fi
    done
    [ "$differ" = 0 ] || fail "$3"
}
snap="$cache/snapshot"
snapshot "$snap.clean"

deb_in_root="/tmp/$(basename "$deb")"
install() {
    inRoot apt-get install -y -q "$deb_in_root" >"$cache/install.log" 2>&1 && return
    # The lists of the base root may be older than the archive: read them again once.
    inRoot apt-get update -q >/dev/null
    inRoot apt-get install -y -q "$deb_in_root" >"$cache/install.log" 2>&1 || {
        tail -30 "$cache/install.log" >&2
        fail "apt-get install failed (log: $cache/install.log)"
    }
}
purge() {
    inRoot apt-get purge -y -q torvix-statistiques >"$cache/purge.log" 2>&1 || {
        tail -30 "$cache/purge.log" >&2
        fail "apt-get purge failed (log: $cache/purge.log)"
    }
}

# A first install and purge, without running anything, gives the root as it is with the
# package's dependencies but without the package: what the last purge must give back exactly.
step "apt-get install $deb_in_root, from a clean root"
install
grep -E '^(Need to get|[0-9]+ upgraded)' "$cache/install.log" | sed 's/^/  /' || true
purge
snapshot "$snap.dependencies"
step "installed and purged once; apt-get install $deb_in_root again"
install
inRoot dpkg -L torvix-statistiques >"$cache/package.files"
snapshot "$snap.installed"

step "the installed command"
version="$(inRoot torvix-stats --version)"
echo "  $version"
[[ "$version" == "torvix-stats "* ]] || fail "torvix-stats --version printed '$version'"
out="$(inRoot sh -c 'cd /tmp/fixtures && torvix-stats log-crlf.edi')" ||
    fail "torvix-stats log-crlf.edi failed"
for line in "log-crlf.edi" "Nombre de Contact : 6" "IO80WR" "Total : 4" "Carrés : 4 / 4"; do
    grep -qF -- "$line" <<<"$out" ||
        fail "torvix-stats log-crlf.edi does not show '$line'"
done
# The checker finds its country table where hamradio-files, a dependency, installs it.
out="$(inRoot sh -c 'cd /tmp/fixtures && torvix-stats check log-crlf.edi' 2>&1)" || true
grep -q "Pays DXCC" <<<"$out" || fail "torvix-stats check printed no report: $out"
if grep -q "countries.unavailable" <<<"$out"; then
    fail "torvix-stats check did not find hamradio-files' country table: $out"
fi
status=0
inRoot torvix-stats --bogus >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a usage error gave $status, not 2"
# The system's MIME database, made by shared-mime-info's trigger, knows the EDI log type.
[ -f "$root/usr/share/mime/text/x-reg1test.xml" ] ||
    fail "the MIME database has no text/x-reg1test after the install"
for path in /usr/share/man/man1/torvix-stats.1.gz /usr/share/man/man1/Torvix_Statistiques.1.gz \
    /usr/share/bash-completion/completions/torvix-stats \
    /usr/share/applications/torvix-statistiques.desktop /usr/share/doc/torvix-statistiques/copyright; do
    [ -f "$root$path" ] || fail "not installed: $path"
done

step "the installed window under Xvfb"
cat >"$root/tmp/window-check.sh" <<'EOF'
# Starts the window with the given arguments, waits for it to show, lets it run a few seconds
# and prints the titles of the top-level windows on the display, then ends it.
Torvix_Statistiques "$@" >/tmp/window.out 2>&1 &
pid=$!
shown=0
for _ in $(seq 1 240); do
    if xwininfo -root -tree | grep -q '"Torvix Statistiques"'; then
        shown=1
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.5
done
[ "$shown" = 1 ] && sleep 5
alive=0
kill -0 "$pid" 2>/dev/null && alive=1
browsers=0
for status in /proc/[0-9]*/status; do
    if grep -q '^Name:[[:space:]]*QtWebEngineProc' "$status" 2>/dev/null &&
        grep -q "^PPid:[[:space:]]*$pid\$" "$status" 2>/dev/null; then
        browsers=$((browsers + 1))
    fi
done
echo "shown=$shown alive=$alive browsers=$browsers"
xwininfo -root -tree | sed -n 's/^ *0x[0-9a-f]* "\([^"]*\)": .*/title=\1/p' | sort -u
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
EOF
# As root the browser's sandbox is off (the program decides so itself); HOME is root's own, so
# that the snapshot after removal also shows whether the window wrote anything there.
window() {
    inRoot sh -c 'mkdir -m 700 -p /tmp/runtime && cd /tmp/fixtures &&
        XDG_RUNTIME_DIR=/tmp/runtime xvfb-run -a -s "-screen 0 1280x1024x24" \
        bash /tmp/window-check.sh "$@"' sh "$@"
}
# With a log on its command line, as a double-click on it gives: the window loads it once it
# shows. A log that loads shows no box; a log without QSO section shows the "Erreur" box, which
# proves the installed window read its command line.
for run in log-crlf.edi error-no-section.edi; do
    report="$(window "$run")"
    echo "  Torvix_Statistiques $run:"
    echo "$report" | sed 's/^/    /'
    grep -qx "shown=1 alive=1 browsers=[1-9][0-9]*" <<<"$report" || {
        cat "$root/tmp/window.out" >&2
        fail "the installed window did not start, stay up and start its browser"
    }
    grep -qx "title=Torvix Statistiques" <<<"$report" || fail "no window titled Torvix Statistiques"
    if grep -q "^title=Erreur d'application" <<<"$report"; then
        cat "$root/tmp/window.out" >&2
        fail "the window's start-up failed"
    fi
    case "$run" in
    error-*) grep -qx "title=Erreur" <<<"$report" || fail "$run showed no Erreur box" ;;
    *) if grep -qx "title=Erreur" <<<"$report"; then fail "$run showed an Erreur box"; fi ;;
    esac
done
window_version="$(inRoot Torvix_Statistiques --version)"
[ "$window_version" = "Torvix_Statistiques ${version#torvix-stats }" ] ||
    fail "Torvix_Statistiques --version printed '$window_version'"

# Running the programs wrote nothing outside /tmp: not in root's home, not beside the programs.
snapshot "$snap.ran"
same "$snap.installed" "$snap.ran" "running the installed programs changed the root"

step "apt-get purge torvix-statistiques"
purge
snapshot "$snap.purged"
same "$snap.dependencies" "$snap.purged" "the purge left the root changed"
left="$(inRoot find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp \) -prune -o \
    \( -iname '*torvix*' -o -iname '*reg1test*' \) -print)"
[ -z "$left" ] || fail "left after the purge: $left"
if inRoot grep -rlq reg1test /usr/share/mime /usr/share/applications /usr/share/icons 2>/dev/null; then
    fail "a desktop cache still names the EDI log type after the purge"
fi
echo "  nothing left: $(wc -l <"$snap.purged.files") files as before the second install"

step "apt-get autoremove --purge: the clean root's packages again"
inRoot apt-get autoremove --purge -y -q >"$cache/autoremove.log" 2>&1 || {
    tail -30 "$cache/autoremove.log" >&2
    fail "apt-get autoremove failed (log: $cache/autoremove.log)"
}
inRoot dpkg-query -W -f '${Package} ${Version} ${Status}\n' >"$snap.removed.packages"
diff -u "$snap.clean.packages" "$snap.removed.packages" ||
    fail "the dependencies did not all go with --autoremove"

unmountAll
rm -rf "$root"
step "passed"
