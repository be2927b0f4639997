#!/usr/bin/env bash
# The Debian package as a person meets it: built with the one packaging
# command, checked with lintian, installed with apt-get, started from where
# it was installed (the Linux end to end, run on /usr/bin/wendrel on a
# self-contained desktop), removed and purged, leaving nothing behind.
#
#   tests/e2e/deb/run.sh
#
# Installing needs root, or sudo without a password: without either the
# stage says so and exits 77, and likewise when a wendrel package is on the
# machine already (the stage would replace and purge it).  Prints
# "N passed, N failed" last; a package this run installed is purged however
# the run ends.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin deb 900 "$@"
cd "$ROOT"
OUT="$ROOT/build/deb/e2e"

sudo=()
if [[ "$(id -u)" -ne 0 ]]; then
    sudo -n true 2>/dev/null || skip "installing a package needs root or sudo without a password"
    sudo=(sudo -n)
fi
status() { dpkg-query -W -f='${db:Status-Status}' wendrel 2>/dev/null; }
[[ -z "$(status | grep -v '^not-installed$')" ]] ||
    skip "a wendrel package is on this machine already (dpkg -s wendrel); this stage would replace and purge it"
apt() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=300 "$@" >>"$OUT/apt.log" 2>&1; }
purge_if_installed() {
    if [[ -n "$(status | grep -v '^not-installed$')" ]]; then
        echo "      purging the package this run installed"
        apt purge -y wendrel
    fi
}

rm -rf "$OUT"
mkdir -p "$OUT"
at_exit purge_if_installed

# --- the one command that builds it
VERSION="$(sed -n 's/^project(Wendrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
DEB="build/dist/wendrel_${VERSION}_$(dpkg --print-architecture).deb"
rm -f "$DEB"
check "scripts/package-linux.sh builds the package" scripts/package-linux.sh
check "... as $DEB" test -f "$DEB"
[[ -f "$DEB" ]] || exit 1

lintian_clean() {
    lintian --fail-on error,warning --pedantic "$DEB" 2>&1 | grep -v 'running with root privileges' | tee "$OUT/lintian.txt"
    return "${PIPESTATUS[0]}"
}
check "lintian finds no error and no warning" lintian_clean
depends_on_libraries() { # dpkg-shlibdeps read them off the binary; libdbus, libXRes, fontconfig and FreeType are opened at run time
    local depends; depends="$(dpkg-deb -f "$DEB" Depends)"
    [[ "$depends" == *libc6* && "$depends" == *libx11-6* && "$depends" == *libdbus-1-3* && "$depends" == *libxres1* &&
       "$depends" == *libfontconfig1* && "$depends" == *libfreetype6* ]] ||
        { echo "      Depends: $depends"; return 1; }
}
check "its dependencies are the libraries the binary links and opens" depends_on_libraries

# --- installed as people install it; what was there before is noted, so
# that purging can be seen to take away exactly what came with it
dpkg-query -W -f='${Package}\n' | sort >"$OUT/packages-before.txt"
dpkg-deb --fsys-tarfile "$DEB" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$OUT/contents.txt"
while read -r path; do [[ -e "$path" ]] && echo "$path"; done <"$OUT/contents.txt" >"$OUT/there-before.txt"
check "apt-get installs it" apt install -y --no-install-recommends "./$DEB"
check "... and nothing else" test "$(dpkg-query -W -f='${Package}\n' | sort | grep -vx wendrel)" = "$(cat "$OUT/packages-before.txt")"
dpkg -L wendrel >"$OUT/files.txt"
listed() { # every path is in dpkg -L and on disk
    local p
    for p in "$@"; do
        grep -qx "$p" "$OUT/files.txt" && [[ -e "$p" ]] || { echo "      $p missing"; return 1; }
    done
}
AUTOSTART=/etc/xdg/autostart/wendrel.desktop
check "dpkg -L lists the program, its menu entry, icon, help, manual page, copyright and autostart entry" listed \
    /usr/bin/wendrel /usr/share/applications/wendrel.desktop /usr/share/icons/hicolor/64x64/apps/wendrel.png \
    /usr/share/wendrel/help/index.html /usr/share/man/man1/wendrel.1.gz /usr/share/doc/wendrel/copyright \
    "$AUTOSTART"
check "the autostart entry is a configuration file" \
    grep -q " $AUTOSTART " < <(dpkg-query -W -f='${Conffiles}\n' wendrel)
check "both desktop entries are valid" desktop-file-validate /usr/share/applications/wendrel.desktop "$AUTOSTART"
check "man finds the manual page" eval 'man -w wendrel >/dev/null'

# --- starts with the session where the panel has a tray, not in GNOME
# (dex runs the session's autostart entries as a desktop would; it takes one
# desktop name at a time)
autostarts() { # autostarts DESKTOP: the session of that desktop would start wendrel
    dex --autostart --dry-run --environment "$1" --search-paths /etc/xdg/autostart 2>&1 |
        grep -qx 'Executing command: wendrel'
}
check "an XFCE session starts it" autostarts XFCE
check "a KDE session starts it" autostarts KDE
check "a Budgie session starts it" autostarts Budgie
check "a GNOME session (no tray) does not" eval '! autostarts GNOME'

# --- used from where it was installed: the end to end (icon docked, hot
# keys stepping the sink, Help handing xdg-open /usr/share/wendrel/help/index.html,
# the menu chosen with the mouse, Exit)
check "the installed /usr/bin/wendrel passes the Linux end to end" \
    "$ROOT/tests/e2e/linux/run.sh" /usr/bin/wendrel "$OUT/e2e"
check "... where Help handed xdg-open the installed pages" \
    grep -qx '1 /usr/share/wendrel/help/index.html' "$OUT/e2e/xdg-open.log"

# --- removed, its configuration stays until purged, and no session tries
# to start a program that is gone
check "apt-get remove removes it" apt remove -y wendrel
check "... keeping the autostart entry, a configuration file" test -f "$AUTOSTART"
check "... which a session then ignores (the program is gone)" eval '! autostarts XFCE'

# --- purged: nothing of it is left
check "apt-get purge purges it" apt purge -y wendrel
check "dpkg knows it no more" test -z "$(status | grep -v '^not-installed$')"
left_behind() { # paths of the package still there that were not there before it
    local p
    while read -r p; do
        [[ -e "$p" ]] && ! grep -qx "$p" "$OUT/there-before.txt" && echo "$p"
    done <"$OUT/files.txt"
}
check "every file it brought is gone (and the folders it made)" test -z "$(left_behind | tee "$OUT/left-behind.txt")"
check "the same packages are installed as before" \
    test "$(dpkg-query -W -f='${Package}\n' | sort)" = "$(cat "$OUT/packages-before.txt")"
