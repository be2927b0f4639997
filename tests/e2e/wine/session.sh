# shellcheck shell=bash
# What the Windows end-to-end tests share, sourced by run.sh and
# installer.sh after the harness library (tests/e2e/lib/harness.sh): the
# Wine loader for a program, and the scene they run in: a virtual X screen
# of a solid colour (root_hex), a real XEmbed tray host (trayer) at the
# bottom edge and a fresh Wine prefix, all under $work and ended with the
# run; then the program's tray icon, menu and Help as Wine shows them.
# shellcheck source=../lib/startup.sh
. "$E2E_LIB/startup.sh"

machine_of() {  # the machine field of a Windows executable: 8664, 014c, ...
    local pe
    pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' '
}

# The Wine loader for a Windows executable's architecture (from its PE
# header), in $loader and as WINELOADER; wine runs through it.  The loader is
# named directly: Debian's "wine" prefers the 32-bit loader as soon as it is
# installed, even where the kernel cannot run 32-bit programs.  Ends the
# test when this machine cannot run it: skipped (77), with what has been
# counted so far.
wine_loader_for() {  # wine_loader_for EXE
    local machine
    machine=$(machine_of "$1")
    case "$machine" in
        8664) loader=/usr/lib/wine/wine64 ;;
        014c) loader=/usr/lib/wine/wine ;;
        *) bad "$1 is a Windows executable" "machine '$machine'"; exit 1 ;;
    esac
    if [ "$machine" = 8664 ] && [ ! -x "$loader" ]; then loader=$(command -v wine); fi
    if [ ! -x "$loader" ] || ! "$loader" --version >/dev/null 2>&1; then
        skip "this machine cannot run $loader (a 32-bit build needs 32-bit Wine and a kernel that runs 32-bit programs)"
    fi
    export WINELOADER=$loader
}
wine() { "$loader" "$@"; }

# The program's start as X sees it under Wine: see tests/e2e/lib/startup.sh.
STARTUP_NAME=Wendrel
app_pid=
wine_session_end() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    desktop_stop
    rm -rf "$work"
}

# Sets DISPLAY, starts the screen and the tray host and makes the prefix.
# Wine finds no sound server here (none is started), as the checks expect.
wine_session_start() {
    at_exit wine_session_end
    DESKTOP_SOUND=none DESKTOP_ROOT_COLOUR=$root_hex DESKTOP_TRAY=0 desktop_start 800x600 ||
        { bad "start Xvfb"; exit 1; }
    start_tray bottom || { bad "start trayer"; exit 1; }
    wine wineboot -i >"$work/wineboot.log" 2>&1
    wineserver -w
    # There is no window manager on this screen.  Wine's "managed" windows wait
    # for one to withdraw them on every hide and time out after about a second
    # each time, which would only slow every step down; an unmanaged Wine places
    # and maps the windows itself, as the program asks.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$work/reg.log" 2>&1
    wineserver -w
}
start_tray() {  # start_tray EDGE: its pid in trayer_pid
    DESKTOP_TRAY_TINT=0x808080 desktop_start_tray "$1" right && trayer_pid=$DESKTOP_TRAY_PID
}
stop_tray() { desktop_kill "$trayer_pid"; }

geometry() {  # geometry WINDOW -> "x y w h viewable"
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^  Width/ { w = $NF } /^  Height/ { h = $NF } /Map State/ { v = ($NF == "IsViewable") }
        END { print x, y, w, h, v }'
}
viewable() { local v; read -r _ _ _ _ v <<<"$(geometry "$1")"; [ "$v" = 1 ]; }
panel_window() { xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { print $1; exit }'; }
# The docked icon: Wine's window inside the tray host's panel (the lines
# below the panel's that are indented further).
icon_window() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { p = 1; d = match($0, /[^ ]/); next }
        p && match($0, /[^ ]/) <= d { p = 0 } p && /explorer\.exe/ { print $1; exit }'
}
icon_docked() { [ -n "$(icon_window)" ]; }
# A window's picture on screen, as text to compare.
picture_of() {  # picture_of WINDOW
    local x y w h
    read -r x y w h _ <<<"$(geometry "$1")"
    import -window root -crop "${w}x${h}+$x+$y" +repage -depth 8 txt:- 2>/dev/null | md5sum
}
# The picture of WINDOW differs from $2: it has been drawn anew.
drawn_anew() { [ "$(picture_of "$1")" != "$2" ]; }

# The open menu: the program's viewable window that is neither its level
# window nor Wine's IME window, and large enough.
menu_found() {
    local id w h v
    menu=$(xwininfo -root -tree | awk '/\("wendrel\.exe" "wendrel\.exe"\)/ && !/WendrelForm/ && !/Default IME/ { print $1 }' |
        while read -r id; do read -r _ _ w h v <<<"$(geometry "$id")"; [ "$v" = 1 ] && [ "$w" -gt 30 ] && [ "$h" -gt 40 ] && echo "$id"; done | head -n 1)
    [ -n "$menu" ]
}
# Opens the tray menu with a left double-click on the icon at cx,cy; sets
# menu and its geometry mx my mw mh; false when no menu appeared.
open_menu() {
    menu=
    xdotool mousemove "$cx" "$cy"
    /usr/bin/python3 "$E2E_LIB/clicks.py" 1 2 120  # a click is never a hold, that would step
    desktop_wait 50 menu_found || { menu=; return 1; }
    read -r mx my mw mh _ <<<"$(geometry "$menu")"
}
# The pointer onto a menu entry at x y, until the menu shows it lit.
point_at_entry() {  # point_at_entry X Y
    local before; before=$(picture_of "$menu")
    xdotool mousemove "$1" "$2"
    desktop_wait 30 drawn_anew "$menu" "$before"
}

# Help: the HTML Help viewer (hh.exe) that the shell starts on WRHelp.chm.
# Wine's viewer draws its pages with Wine Gecko, which Debian does not ship
# (and the prefix is kept from asking for it), so what is seen is the
# viewer's process and its window, which carries the title compiled into the
# file: the viewer has read it.
help_viewer() {  # the process id of hh.exe with WRHelp.chm on its command line
    ps -eo pid=,args= | awk 'tolower($0) ~ /hh\.exe/ && tolower($0) ~ /wrhelp\.chm/ { print $1; exit }'
}
viewer_running() { viewer=$(help_viewer); [ -n "$viewer" ]; }
viewer_window() { xwininfo -root -tree | grep -q '"Wendrel Help": ("hh\.exe"'; }
# Chooses Help from the menu with the mouse and waits for the viewer; sets
# viewer (its process id, empty when none came).  Shots NAME-chosen, NAME.
choose_help() {  # choose_help NAME
    viewer=
    open_menu || { note "$1: no menu came on a double-click at $cx,$cy"; shot "$1-no-menu"; return 1; }
    # Help is the second item, one item (17 px in Wine's menu) below About,
    # which stands 12 px below the menu's top edge.
    point_at_entry $((mx + mw / 2)) $((my + 12 + 17))
    shot "$1-chosen"
    xdotool click 1
    desktop_wait 200 viewer_running
    desktop_wait 200 viewer_window
    shot "$1"
    [ -n "$viewer" ] || note "$1: no viewer process came in 20 s after Help was clicked"
    [ -z "$viewer" ] || viewer_window || note "$1: the viewer ($viewer) runs but shows no \"Wendrel Help\" window"
    [ -n "$viewer" ]
}
