#!/usr/bin/env bash
# The Linux program on screens that change under it and on two monitors,
# driven with the mouse as a person would.  Xvfb can neither change its
# size nor show two monitors, so each case runs Xephyr inside Xvfb:
#   - one resizable screen taken from 800 x 600 to 1024 x 768 with xrandr
#     while the program runs, the tray host restarted on the new size: the
#     next hover places the level window by the rule on the new screen
#   - two 800 x 600 heads side by side (+xinerama), the tray at the right
#     edge of the left head: the level window, the menu and the About box
#     stay wholly on the left head
# No sound server is needed: the placement does not depend on the level.
#
#   tests/e2e/linux/monitors.sh [path/to/wendrel] [log folder]
#
# Logs go to the folder (default: e2e-monitors beside the binary's build
# folder).  Prints "N passed, N failed" last; exits non-zero on any failure.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin monitors 150 "$@"
need "scripts/deps.sh e2e" Xephyr xrandr xdotool trayer
e2e_program "${1:-}"
e2e_out e2e-monitors "${2:-}"
# shellcheck source=../lib/x11.sh
. "$E2E_LIB/x11.sh"

at_exit desktop_stop
DESKTOP_TRAY=0 desktop_start 1700x700 >/dev/null 2>&1 || { bad "start Xvfb"; exit 1; }
OUTER="$DISPLAY"
export PULSE_SERVER="unix:/nonexistent"  # no sound server: steps are the program's own

XEPHYR_PID=""
stop_inner() {
    [[ -n "$WENDREL_PID" ]] && kill -9 "$WENDREL_PID" 2>/dev/null
    [[ -n "${DESKTOP_TRAY_PID:-}" ]] && kill "$DESKTOP_TRAY_PID" 2>/dev/null
    [[ -n "$XEPHYR_PID" ]] && kill "$XEPHYR_PID" 2>/dev/null
    local pid
    for pid in $WENDREL_PID ${DESKTOP_TRAY_PID:-} $XEPHYR_PID; do wait "$pid" 2>/dev/null; done
    startup_unwatch
    WENDREL_PID="" DESKTOP_TRAY_PID="" XEPHYR_PID=""
    export DISPLAY="$OUTER"
}
at_exit stop_inner

# Xephyr on the outer display, with these arguments; DISPLAY becomes it.
start_inner() {
    rm -f "$DESKTOP_TMP/inner"
    DISPLAY="$OUTER" Xephyr -displayfd 3 "$@" -nolisten tcp -noreset 3>"$DESKTOP_TMP/inner" >>"$OUT/xephyr.log" 2>&1 &
    XEPHYR_PID=$!
    desktop_wait 100 test -s "$DESKTOP_TMP/inner" || { echo "monitors: Xephyr did not start"; return 1; }
    export DISPLAY=":$(head -1 "$DESKTOP_TMP/inner")"
    desktop_wait 100 xwininfo -root || { echo "monitors: Xephyr does not answer on $DISPLAY"; return 1; }
    xsetroot -solid "$DESKTOP_ROOT_COLOUR"
}
within() { # within left right x width: the span [x, x + width) lies in [left, right)
    [[ $3 -ge $1 && $(($3 + $4)) -le $2 ]] || { echo "      at $3, $4 wide: not within $1..$2"; return 1; }
}
menu_within() { local id x y w h; read -r id x y w h < <(menu_window) && within "$1" "$2" "$x" "$w"; }
about_within() { local x y w h; read -r x y w h < <(geometry "$(about_window)") && within "$1" "$2" "$x" "$w"; }
placed() { # placed left right: the rule's place, wholly within [left, right)
    local ex=$((CX - 16)) ey=$((CY - 163 - 15))
    [[ $((ex + 26)) -gt $2 ]] && ex=$(($2 - 26))
    [[ $ex -lt $1 ]] && ex=$1
    [[ "$LX $LY" == "$ex $ey" ]] || { echo "      at $LX $LY, expected $ex $ey (pointer $CX $CY)"; return 1; }
}

# --- the screen grows while the program runs
if start_inner -screen 800x600 -resizeable; then
    desktop_start_tray bottom right
    check "resize: the icon docks on an 800 x 600 screen" start_docked
    check "resize: hover at 800 x 600 places the window by the rule" eval 'hover && placed 0 800'
    xdotool mousemove 5 5
    xrandr -s 1024x768 >/dev/null 2>&1
    check "resize: xrandr took the screen to 1024 x 768" eval '[[ "$(xdpyinfo | awk "/dimensions:/ {print \$2}")" == 1024x768 ]]'
    desktop_kill "$DESKTOP_TRAY_PID"
    desktop_start_tray bottom right
    check "resize: the icon docks again in the restarted tray" desktop_wait 100 icon_docked
    check "resize: hover at 1024 x 768 places the window by the rule on the new screen" \
        eval 'hover && placed 0 1024'
    import -window root "$OUT/resized.png" 2>/dev/null
    stop_inner
fi

# --- two monitors side by side, the tray at the right edge of the left one
if start_inner -screen 800x600 -screen 800x600 +xinerama; then
    check "two heads: the X server has a 1600 px wide screen" \
        eval '[[ "$(xdpyinfo | awk "/dimensions:/ {print \$2}")" == 1600x600 ]]'
    desktop_start_tray bottom right --monitor 0
    check "two heads: the icon docks on the left head" eval 'start_docked && [[ $CX -lt 800 ]]'
    check "two heads: hover keeps the window wholly on the left head" eval 'hover && placed 0 800'
    check "two heads: a double-click opens the menu wholly on the left head" eval 'open_menu && menu_within 0 800'
    check "two heads: About chosen by mouse shows its box wholly on the left head" eval 'choose_about && about_within 0 800'
    xdotool key Escape
    stop_inner
fi
