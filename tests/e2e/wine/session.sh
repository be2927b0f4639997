# What the Windows end-to-end tests share, sourced by run.sh and
# installer.sh: the counting of results, and the scene they run in: a virtual
# X screen of a solid colour, a real XEmbed tray host (trayer) at the bottom
# edge and a fresh Wine prefix, all under $work and ended by
# wine_session_end (expects root_hex and work).

passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok   - $1"; }
bad() { failed=$((failed + 1)); echo "FAIL - $1${2:+: $2}"; }
note() { echo "NOTE - $*"; }
check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then ok "$name"; else bad "$name"; fi
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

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
        *) bad "$1 is a Windows executable" "machine '$machine'"; finish ;;
    esac
    if [ "$machine" = 8664 ] && [ ! -x "$loader" ]; then loader=$(command -v wine); fi
    if [ ! -x "$loader" ] || ! "$loader" --version >/dev/null 2>&1; then
        echo "SKIP - this machine cannot run $loader (a 32-bit build needs 32-bit Wine and a kernel that runs 32-bit programs)"
        echo "$passed passed, $failed failed"
        exit 77
    fi
    export WINELOADER=$loader
}
wine() { "$loader" "$@"; }

xvfb_pid= trayer_pid= app_pid=
wine_session_end() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    [ -n "$trayer_pid" ] && kill "$trayer_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}

# Sets DISPLAY, starts the screen and the tray host and makes the prefix.
wine_session_start() {
    local n=90
    while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
    export DISPLAY=:$n
    # -noreset: the root colour must survive clients coming and going.
    Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
    display -window root -size 800x600 "xc:$root_hex" 2>/dev/null
    start_tray bottom
    wine wineboot -i >"$work/wineboot.log" 2>&1
    wineserver -w
    # There is no window manager on this screen.  Wine's "managed" windows wait
    # for one to withdraw them on every hide and time out after about a second
    # each time, which would only slow every step down; an unmanaged Wine places
    # and maps the windows itself, as the program asks.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$work/reg.log" 2>&1
    wineserver -w
}
start_tray() {  # start_tray EDGE
    trayer --edge "$1" --align right --widthtype request --height 24 --SetDockType true \
        --transparent false --tint 0x808080 >>"$work/trayer.log" 2>&1 &
    trayer_pid=$!
}

geometry() {  # geometry WINDOW -> "x y w h viewable"
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^  Width/ { w = $NF } /^  Height/ { h = $NF } /Map State/ { v = ($NF == "IsViewable") }
        END { print x, y, w, h, v }'
}
panel_window() { xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { print $1; exit }'; }
# The docked icon: Wine's window inside the tray host's panel (the lines
# below the panel's that are indented further).
icon_window() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { p = 1; d = match($0, /[^ ]/); next }
        p && match($0, /[^ ]/) <= d { p = 0 } p && /explorer\.exe/ { print $1; exit }'
}

# Opens the tray menu with a left double-click on the icon at cx,cy; sets
# menu and its geometry mx my mw mh; false when no menu appeared.
open_menu() {
    local id
    menu=
    xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 120 1
    for _ in $(seq 25); do
        sleep 0.2
        menu=$(xwininfo -root -tree | awk '/\("wendrel\.exe" "wendrel\.exe"\)/ && !/WendrelForm/ && !/Default IME/ { print $1 }' |
            while read -r id; do read -r _ _ w h v <<<"$(geometry "$id")"; [ "$v" = 1 ] && [ "$w" -gt 30 ] && [ "$h" -gt 40 ] && echo "$id"; done | head -n 1)
        [ -n "$menu" ] && break
    done
    [ -n "$menu" ] || return 1
    read -r mx my mw mh _ <<<"$(geometry "$menu")"
}

# Help: the HTML Help viewer (hh.exe) that the shell starts on WRHelp.chm.
# Wine's viewer draws its pages with Wine Gecko, which Debian does not ship
# (and the prefix is kept from asking for it), so what is seen is the
# viewer's process and its window, which carries the title compiled into the
# file: the viewer has read it.
help_viewer() {  # the process id of hh.exe with WRHelp.chm on its command line
    ps -eo pid=,args= | awk 'tolower($0) ~ /hh\.exe/ && tolower($0) ~ /wrhelp\.chm/ { print $1; exit }'
}
viewer_window() { xwininfo -root -tree | grep -q '"Wendrel Help": ("hh\.exe"'; }
# Chooses Help from the menu with the mouse and waits for the viewer; sets
# viewer (its process id, empty when none came).  Shots NAME-chosen, NAME.
choose_help() {  # choose_help NAME
    viewer=
    open_menu || { note "$1: no menu came on a double-click at $cx,$cy"; shot "$1-no-menu"; return 1; }
    # Help is the second item, one item (17 px in Wine's menu) below About,
    # which stands 12 px below the menu's top edge.
    xdotool mousemove $((mx + mw / 2)) $((my + 12 + 17))
    sleep 0.3
    shot "$1-chosen"
    xdotool click 1
    for _ in $(seq 100); do viewer=$(help_viewer); [ -n "$viewer" ] && break; sleep 0.2; done
    for _ in $(seq 100); do viewer_window && break; sleep 0.2; done
    shot "$1"
    [ -n "$viewer" ] || note "$1: no viewer process came in 20 s after Help was clicked"
    [ -z "$viewer" ] || viewer_window || note "$1: the viewer ($viewer) runs but shows no \"Wendrel Help\" window"
    [ -n "$viewer" ]
}
