#!/bin/bash
# The Windows downloads that scripts/package-windows.sh writes, checked as a
# user meets them:
#   - WRHelp.chm gives back every page and picture of help/ (extract_chmLib);
#   - each zip holds exactly Wendrel.exe and WRHelp.chm, as built, and
#     LICENSE.txt, the licence with Windows line ends;
#   - each installer is for its architecture and carries the program's
#     version information;
#   - under Wine, on a virtual X screen with a real tray host (trayer), the
#     64-bit installer installs silently (/S) for the user: files (the
#     licence among them), Start-menu shortcut, Run entry and Apps & features
#     entry are there, and the installed program starts and docks its icon;
#     installing again over the running program replaces it and starts it
#     again; the silent uninstall ends it and leaves no file, shortcut or
#     registry entry of ours.
# (The 32-bit installer is not run: this machine's kernel runs no 32-bit
# programs.)
#
#   tests/e2e/wine/installer.sh [DIST]      (default build/dist)
#
# Screenshots go to $WENDREL_E2E_OUT (default build/e2e-wine-installer).
# Needs: wine (64-bit), xvfb, trayer, x11-utils, xdotool, imagemagick,
# libchm-bin, unzip, binutils, procps.  Installs nothing.  Prints "N passed, N failed" last;
# exits 1 on a failure, 77 when this machine cannot run 64-bit Wine (the
# package checks have run by then).
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/harness.sh
. "$here/../lib/harness.sh"
e2e_begin wine-installer 900 "$@"
repo=$ROOT
dist=${1:-$repo/build/dist}
out=${WENDREL_E2E_OUT:-$repo/build/e2e-wine-installer}
root_hex='#3050a0'

# shellcheck source=session.sh
. "$here/session.sh"

for tool in extract_chmLib unzip strings wine wineserver Xvfb trayer xwininfo xdotool import display; do
    command -v "$tool" >/dev/null || { bad "tool $tool is installed"; exit 1; }
done
version=$(sed -n 's/^project(Wendrel VERSION \([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
short=${version%.*}
work=$(mktemp -d /tmp/wendrel-e2e-installer.XXXXXX)
at_exit 'rm -rf "$work"'

# ---- the help file ------------------------------------------------------------------
chm=$repo/build/win64/app/WRHelp.chm
extract_chmLib "$chm" "$work/chm" >/dev/null 2>&1
missing=
for f in $(cd "$repo/help" && find . -type f | sed 's|^\./||' | sort); do
    cmp -s "$repo/help/$f" "$work/chm/$f" || missing="$missing $f"
done
check "WRHelp.chm gives back every file of help/ unchanged${missing:+ (not:$missing)}" [ -z "$missing" ]
untitled= broken=
for page in "$work"/chm/*.html; do
    name=${page##*/}
    grep -q "value=\"$name\"" "$work/chm/WRHelp.hhc" || untitled="$untitled $name"
    # Every page or picture a page names is in the file (web addresses aside).
    for target in $(grep -o -E '(href|src)="[^"#]*' "$page" | sed 's/^[a-z]*="//' | grep -v -E '^[a-z]+:'); do
        [ -f "$work/chm/$target" ] || broken="$broken $name:$target"
    done
done
check "every page is in its table of contents${untitled:+ (not:$untitled)}" [ -z "$untitled" ]
check "every link and picture of the pages is in the file${broken:+ (not:$broken)}" [ -z "$broken" ]

# ---- the zips ---------------------------------------------------------------------
# The licence as it ships for Windows: LICENSE, each line ended by CR LF.
sed 's/$/\r/' "$repo/LICENSE" >"$work/LICENSE.txt"
for bits in win64 win32; do
    zip=$dist/Wendrel-$short-$bits.zip
    listing=$(unzip -Z1 "$zip" 2>/dev/null | LC_ALL=C sort | tr '\n' ' ')
    check "$(basename "$zip") holds Wendrel.exe, WRHelp.chm and LICENSE.txt, nothing else ($listing)" \
        [ "$listing" = "LICENSE.txt WRHelp.chm Wendrel.exe " ]
    same=1
    for f in Wendrel.exe WRHelp.chm; do
        unzip -p "$zip" "$f" 2>/dev/null | cmp -s - "$repo/build/$bits/app/$f" || same=0
    done
    check "and they are the files built in build/$bits/app" [ $same = 1 ]
    check "and LICENSE.txt is the licence with Windows line ends" \
        eval 'unzip -p "$zip" LICENSE.txt 2>/dev/null | cmp -s - "$work/LICENSE.txt"'
done

# ---- the installers' architecture and version information -------------------------
version_value() {  # version_value FILE KEY: a string of its version resource
    strings -el -n 3 "$1" | grep -A1 -x "$2" | sed -n 2p
}
exe_version=$(version_value "$repo/build/win64/app/Wendrel.exe" FileVersion)
for pair in x64:8664 x86:014c; do
    setup=$dist/Wendrel-$short-setup-${pair%%:*}.exe
    name=$(basename "$setup")
    check "$name is a Windows program for ${pair%%:*} ($(machine_of "$setup" 2>/dev/null))" \
        [ "$(machine_of "$setup" 2>/dev/null)" = "${pair#*:}" ]
    check "$name carries version $exe_version and the product name Wendrel, as Wendrel.exe does" \
        [ "$(version_value "$setup" FileVersion)" = "$exe_version" -a "$(version_value "$setup" ProductName)" = Wendrel ]
done

# ---- install, use and uninstall under Wine ------------------------------------------
setup=$dist/Wendrel-$short-setup-x64.exe
wine_loader_for "$setup"
mkdir -p "$out"
rm -f "$out"/*.png
# Wine's menu builder would turn the Start-menu shortcut into a launcher of
# this machine's own desktop: it is kept out, as are the browser engines.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml,winemenubuilder.exe='
wine_session_start
shot() { import -window root "$out/$1.png"; }

unix_path() { wine winepath -u "$1" 2>/dev/null | tr -d '\r'; }
win_env() { wine cmd /c echo "%$1%" 2>/dev/null | tr -d '\r'; }
reg_value() {  # reg_value KEY NAME: the data, or nothing when it is not there
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v n="$2" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}
reg_key_exists() { wine reg query "$1" >/dev/null 2>&1; }
uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Wendrel'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
win_dir="$(win_env LOCALAPPDATA)\\Programs\\Wendrel"
dir=$(unix_path "$win_dir")
lnk=$(unix_path "$(win_env APPDATA)\\Microsoft\\Windows\\Start Menu\\Programs\\Wendrel.lnk")
# The running copies of the installed program, by its path on their command
# line (handed over in the environment: awk would read escapes into it).
installed_pids() { ps -eo pid=,args= | P="$win_dir\\Wendrel.exe" awk 'index(tolower($0), tolower(ENVIRON["P"])) { print $1 }'; }
installed_pid() { installed_pids | head -n 1; }
running_and_docked() { [ -n "$(installed_pid)" ] && [ -n "$(icon_window)" ]; }
gone() { [ -z "$(installed_pid)" ] && [ -z "$(icon_window)" ]; }

startup_mark  # the installer starts the program it installed
wine "$setup" /S >>"$work/setup.log" 2>&1
status=$?
check "the silent install succeeds (exit status $status)" [ $status = 0 ]
files_ok=1
for f in Wendrel.exe WRHelp.chm; do cmp -s "$dir/$f" "$repo/build/win64/app/$f" || files_ok=0; done
cmp -s "$dir/LICENSE.txt" "$work/LICENSE.txt" || files_ok=0
check "Wendrel.exe, WRHelp.chm and LICENSE.txt are installed in $win_dir" [ $files_ok = 1 ]
check "the uninstaller is there" [ -f "$dir/Uninstall.exe" ]
check "the uninstaller carries the program's version information" \
    [ "$(version_value "$dir/Uninstall.exe" FileVersion)" = "$exe_version" -a "$(version_value "$dir/Uninstall.exe" ProductName)" = Wendrel ]
check "the Start-menu shortcut points at the installed program" grep -q -a -i 'Programs.Wendrel.Wendrel\.exe' "$lnk"
run=$(reg_value "$run_key" Wendrel)
check "Wendrel starts with Windows: the Run entry is \"$win_dir\\Wendrel.exe\" ($run)" [ "$run" = "\"$win_dir\\Wendrel.exe\"" ]
check "Apps & features lists Wendrel $version" \
    [ "$(reg_value "$uninst_key" DisplayName)" = Wendrel -a "$(reg_value "$uninst_key" DisplayVersion)" = "$version" ]
check "with an uninstall command for it" [ "$(reg_value "$uninst_key" QuietUninstallString)" = "\"$win_dir\\Uninstall.exe\" /S" ]
desktop_wait 300 running_and_docked
first=$(installed_pid)
check "the installer starts the installed program and its icon docks" [ -n "$first" -a -n "$(icon_window)" ]
check "... and it starts: its level window is shown and hidden again" desktop_wait 600 started
# As a user would next: the pointer rests on the icon, the level window shows.
form_shown() {
    local id v
    id=$(xwininfo -root -tree | awk '/"WendrelForm": \("wendrel\.exe"/ { print $1; exit }')
    [ -n "$id" ] && read -r _ _ _ _ v <<<"$(geometry "$id")" && [ "$v" = 1 ]
}
hover_icon() {
    local ix iy iw ih
    read -r ix iy iw ih _ <<<"$(geometry "$(icon_window)")"
    xdotool mousemove $((ix + iw / 2 - 2)) $((iy + ih / 2 - 2)) mousemove $((ix + iw / 2)) $((iy + ih / 2))
    desktop_wait 50 form_shown && return 0
    xdotool mousemove 300 250  # left and come back, as a user does when nothing shows
    return 1
}
desktop_wait 300 hover_icon
shot 01-installed
check "resting the pointer on its icon shows the level window" form_shown
# Help from its menu: the help file installed beside it.
icon_centre() { geometry "$(icon_window)" | awk '{ print $1 + int($3 / 2), $2 + int($4 / 2) }'; }
read -r cx cy <<<"$(icon_centre)"
choose_help 01-help
viewer_on_installed() { [ -n "$viewer" ] && ps -o args= -p "$viewer" | grep -q -i -F "$win_dir\\WRHelp.chm"; }
check "its Help opens the installed WRHelp.chm in the HTML Help viewer" viewer_on_installed
check "the viewer shows its title, \"Wendrel Help\"" viewer_window
xdotool mousemove 300 250

# Installing again, by hand, while it runs, and clearing "Start Wendrel when
# Windows starts" on the way: the running program is ended, replaced and
# started again, once, and the Run entry of the first install goes.  The
# buttons and the check box are clicked where they stand in the setup
# window; each page is waited for by the window's picture changing and then
# holding still.
setup_window() { xwininfo -root -tree | awk '/"Wendrel [0-9.]+ Setup ?": \(/ { print $1; exit }'; }
setup_crop() {  # the setup window's picture, as text to compare
    import -window root -crop "${sw}x${sh}+$sx+$sy" +repage -depth 8 txt:- 2>/dev/null | md5sum
}
next_page() {  # next_page SHOT: after a click, until the window has changed and holds still
    local deadline=$((SECONDS + 30)) was=$1 now last=
    shift
    while :; do
        now=$(setup_crop)
        [ "$now" != "$was" ] && [ "$now" = "$last" ] && break
        [ "$SECONDS" -ge "$deadline" ] && return 1
        last=$now
        sleep 0.3
    done
    shot "$1"
}
click_at() {  # click_at X Y, from the setup window's top-left corner
    xdotool mousemove $((sx + $1)) $((sy + $2)) click 1
}
# The finish page is the one with a picture down its left side (dark blue
# where every other page is a light grey).
finish_page() {
    local rgb r b
    rgb=$(import -window root -crop "1x1+$((sx + 20))+$((sy + 200))" -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]+' 'NR == 2 { print $3, $4, $5 }')
    read -r r _ b <<<"$rgb"
    [ -n "$b" ] && [ "$b" -gt $((r + 60)) ]
}
setup_open() { [ -n "$(setup_window)" ]; }
replaced() { local p; p=$(installed_pid); [ -n "$p" ] && [ "$p" != "$first" ]; }
startup_mark  # the installer starts the new program
"$loader" "$setup" >>"$work/setup.log" 2>&1 &
setup_pid=$!
sx=0 sy=0 sw=0 sh=0
desktop_wait 300 setup_open && read -r sx sy sw sh _ <<<"$(geometry "$(setup_window)")"
check "the installer opens its window (${sw}x$sh at $sx,$sy)" [ "$sw" -gt 0 ]
next_page none 02-setup-components
page=$(setup_crop)
click_at 217 185  # "Start Wendrel when Windows starts": on, and cleared here
next_page "$page" 03-setup-autostart-cleared
page=$(setup_crop)
click_at 424 360  # Next
next_page "$page" 04-setup-folder
click_at 424 360  # Install
desktop_wait 300 replaced
desktop_wait 300 finish_page
shot 05-setup-finished
check "the installer ends on its finish page" finish_page
click_at 424 360  # Finish
desktop_wait 300 eval '! setup_open'
wait $setup_pid
status=$?
check "installing over the running program by hand succeeds (exit status $status)" [ $status = 0 ]
desktop_wait 300 running_and_docked
second=$(installed_pid)
shot 06-reinstalled
check "and the program runs again, a new process ($first -> ${second:-none})" [ -n "$second" -a "$second" != "$first" ]
check "once" [ "$(installed_pids | wc -l)" = 1 ]
check "the autostart choice, on until cleared, was cleared: no Run entry" [ -z "$(reg_value "$run_key" Wendrel)" ]
check "the Start-menu shortcut is still there" [ -f "$lnk" ]
check "the help viewer, which held the old WRHelp.chm open, was closed" [ -z "$(help_viewer)" ]

# The help is open again when the user uninstalls.  The pointer comes to the
# new icon and rests there, as a user's does before a double-click, and the
# icon is found where it docked this time.
check "the program started again: its level window was shown and hidden again" desktop_wait 600 started
desktop_wait 300 hover_icon
read -r cx cy <<<"$(icon_centre)"
choose_help 07-help
check "Help opens the viewer again" viewer_window

# The uninstaller copies itself to a temporary folder and returns at once:
# what it does is waited for.
wine "$dir/Uninstall.exe" /S >>"$work/setup.log" 2>&1
desktop_wait 300 gone
shot 08-uninstalled
check "the silent uninstall ends the running program and its icon leaves the tray" gone
check "and closes the help viewer" [ -z "$(help_viewer)" ]
desktop_wait 300 test ! -e "$dir"
check "the install folder is gone" [ ! -e "$dir" ]
check "the Start-menu shortcut is gone" [ ! -e "$lnk" ]
check "the Run entry is gone" [ -z "$(reg_value "$run_key" Wendrel)" ]
reg_key_exists "$uninst_key"
check "the Apps & features entry is gone" [ $? != 0 ]
