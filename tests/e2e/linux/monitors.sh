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
#   tests/e2e/linux/monitors.sh [path/to/wendrel]
#
# Prints "N passed, N failed" last; exits non-zero on any failure.
set -u

if [[ -z "${WENDREL_E2E_LIMITED:-}" ]]; then
    WENDREL_E2E_LIMITED=1 exec timeout -k 10 150 "$0" "$@"
fi

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
BIN="$(realpath "${1:-$ROOT/build/ci/app/wendrel}")"
# shellcheck source=../../../scripts/desktop.sh
source "$ROOT/scripts/desktop.sh"
# shellcheck source=checks.sh
source "$HERE/checks.sh"

for tool in Xephyr xrandr xdotool trayer; do
    command -v "$tool" >/dev/null || { echo "monitors: missing $tool (scripts/deps.sh e2e)"; exit 77; }
done

PASSED=0
FAILED=0
WENDREL_PID=""
XEPHYR_PID=""
TRAY_PID=""
DESKTOP_TRAY=0 desktop_start 1700x700 >/dev/null 2>&1 || { echo "monitors: no Xvfb"; exit 1; }
OUTER="$DISPLAY"
export PULSE_SERVER="unix:/nonexistent"  # no sound server: steps are the program's own

stop_inner() {
    [[ -n "$WENDREL_PID" ]] && kill -9 "$WENDREL_PID" 2>/dev/null
    [[ -n "$TRAY_PID" ]] && kill "$TRAY_PID" 2>/dev/null
    [[ -n "$XEPHYR_PID" ]] && kill "$XEPHYR_PID" 2>/dev/null
    local pid
    for pid in $WENDREL_PID $TRAY_PID $XEPHYR_PID; do wait "$pid" 2>/dev/null; done
    WENDREL_PID="" TRAY_PID="" XEPHYR_PID=""
    export DISPLAY="$OUTER"
}
trap 'stop_inner; desktop_stop' EXIT

# Xephyr on the outer display, with these arguments; DISPLAY becomes it.
start_inner() {
    local n
    for n in $(seq 40 60); do [[ -e /tmp/.X11-unix/X$n ]] || break; done
    DISPLAY="$OUTER" Xephyr ":$n" "$@" -nolisten tcp -noreset >"$DESKTOP_TMP/xephyr-$n.log" 2>&1 &
    XEPHYR_PID=$!
    export DISPLAY=":$n"
    desktop_wait 100 xwininfo -root >/dev/null 2>&1 || { echo "monitors: Xephyr did not start"; return 1; }
    xsetroot -solid "$DESKTOP_ROOT_COLOUR"
}
start_tray() { # start_tray trayer-arguments...
    trayer --edge bottom --widthtype request --height 24 --SetDockType true --SetPartialStrut true \
        --transparent false --tint 0xc0c0c0 "$@" >>"$DESKTOP_TMP/trayer.log" 2>&1 &
    TRAY_PID=$!
    desktop_wait 100 desktop_tray_ready
}
start_wendrel() {
    "$BIN" >>"$DESKTOP_TMP/wendrel.log" 2>&1 &
    WENDREL_PID=$!
    desktop_wait 100 icon_docked
}
# Rests the pointer on the icon and reads the level window: "x y".
hover_level() {
    icon_centre || return 1
    xdotool mousemove 5 5
    desktop_wait 30 no_level_window
    xdotool mousemove "$CX" "$CY"
    desktop_wait 30 level_window || return 1
    local id
    read -r id LX LY < <(level_window)
}
# The menu and the About box, opened by mouse as a person does.
open_menu() {
    hover_level || return 1
    xdotool click --repeat 2 --delay 80 1
    desktop_wait 50 menu_window
}
within() { # within left right x width: the span [x, x + width) lies in [left, right)
    [[ $3 -ge $1 && $(($3 + $4)) -le $2 ]] || { echo "      at $3, $4 wide: not within $1..$2"; return 1; }
}
menu_within() { local id x y w h; read -r id x y w h < <(menu_window) && within "$1" "$2" "$x" "$w"; }
about_window() { xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -1; }
choose_about() {
    local mx my
    read -r mx my < <(menu_item About) || return 1
    xdotool mousemove "$mx" "$my" click 1
    desktop_wait 50 eval '[[ -n "$(about_window)" ]]'
}
about_within() { local x y w h; read -r x y w h < <(geometry "$(about_window)") && within "$1" "$2" "$x" "$w"; }
placed() { # placed left right: the rule's place, wholly within [left, right)
    local ex=$((CX - 16)) ey=$((CY - 163 - 15))
    [[ $((ex + 26)) -gt $2 ]] && ex=$(($2 - 26))
    [[ $ex -lt $1 ]] && ex=$1
    [[ "$LX $LY" == "$ex $ey" ]] || { echo "      at $LX $LY, expected $ex $ey (pointer $CX $CY)"; return 1; }
}

# --- the screen grows while the program runs
if start_inner -screen 800x600 -resizeable; then
    start_tray --align right
    check "resize: the icon docks on an 800 x 600 screen" start_wendrel
    check "resize: hover at 800 x 600 places the window by the rule" eval 'hover_level && placed 0 800'
    xdotool mousemove 5 5
    xrandr -s 1024x768 >/dev/null 2>&1
    check "resize: xrandr took the screen to 1024 x 768" eval '[[ "$(xdpyinfo | awk "/dimensions:/ {print \$2}")" == 1024x768 ]]'
    kill "$TRAY_PID" 2>/dev/null
    wait "$TRAY_PID" 2>/dev/null
    start_tray --align right
    check "resize: the icon docks again in the restarted tray" desktop_wait 100 icon_docked
    check "resize: hover at 1024 x 768 places the window by the rule on the new screen" \
        eval 'hover_level && placed 0 1024'
    import -window root "$DESKTOP_TMP/resized.png" 2>/dev/null
    stop_inner
fi

# --- two monitors side by side, the tray at the right edge of the left one
if start_inner -screen 800x600 -screen 800x600 +xinerama; then
    check "two heads: the X server has a 1600 px wide screen" \
        eval '[[ "$(xdpyinfo | awk "/dimensions:/ {print \$2}")" == 1600x600 ]]'
    start_tray --align right --monitor 0
    check "two heads: the icon docks on the left head" eval 'start_wendrel && icon_centre && [[ $CX -lt 800 ]]'
    check "two heads: hover keeps the window wholly on the left head" eval 'hover_level && placed 0 800'
    check "two heads: a double-click opens the menu wholly on the left head" eval 'open_menu && menu_within 0 800'
    check "two heads: About chosen by mouse shows its box wholly on the left head" eval 'choose_about && about_within 0 800'
    xdotool key Escape
    stop_inner
fi

echo "$PASSED passed, $FAILED failed"
[[ $FAILED -eq 0 ]]
