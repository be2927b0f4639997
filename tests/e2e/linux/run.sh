#!/usr/bin/env bash
# End-to-end checks of the Linux program on a real X server (Xvfb), a real
# tray host (trayer) and a real sound server (PulseAudio with a null sink),
# driven with xdotool like a person would, judged from screenshots, from the
# sound server's own volume and from the X server's window tree.
#
#   tests/e2e/linux/run.sh [--sound pipewire] [path/to/wendrel] [screenshot folder]
#
# With --sound pipewire only the volume checks run (volume.sh), against
# PipeWire's pulse server with WirePlumber instead of PulseAudio.
#
# Screenshots of every step go to the folder (default: e2e-linux, or
# e2e-linux-pipewire, beside the binary's build folder).  Prints "N passed,
# N failed" last; exits non-zero on any failure.  Starts and stops every
# service itself, and gives up on its own after a few minutes whatever
# happens.
set -u

# Never hang, whatever a step waits for: the whole run has a time limit.
if [[ -z "${WENDREL_E2E_LIMITED:-}" ]]; then
    WENDREL_E2E_LIMITED=1 exec timeout -k 10 240 "$0" "$@"
fi

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
DESKTOP_SOUND=pulseaudio
if [[ "${1:-}" == --sound ]]; then
    DESKTOP_SOUND="${2:-}"
    shift 2
fi
case "$DESKTOP_SOUND" in
pulseaudio) FOLDER=e2e-linux ;;
pipewire) FOLDER=e2e-linux-pipewire ;;
*) echo "e2e: --sound takes pulseaudio or pipewire" >&2; exit 2 ;;
esac
BIN="${1:-${WENDREL_BIN:-$ROOT/build/app/wendrel}}"
BIN="$(realpath "$BIN" 2>/dev/null || echo "$BIN")"
OUT="${2:-$(dirname "$(dirname "$BIN")")/$FOLDER}"

# shellcheck source=../../../scripts/desktop.sh
. "$ROOT/scripts/desktop.sh"

PASSED=0
FAILED=0
WENDREL_PID=""

ok() { PASSED=$((PASSED + 1)); echo "PASS  $*"; }
bad() { FAILED=$((FAILED + 1)); echo "FAIL  $*"; }
check() { # check "what" command...
    local what=$1; shift
    if "$@"; then ok "$what"; else bad "$what"; fi
}

finish() {
    [[ -n "$WENDREL_PID" ]] && kill -9 "$WENDREL_PID" 2>/dev/null
    desktop_stop
    echo "$PASSED passed, $FAILED failed"
}

if [[ $DESKTOP_SOUND == pipewire ]]; then
    for tool in $(desktop_sound_tools); do
        command -v "$tool" >/dev/null ||
            { echo "e2e: skipped: missing $tool (scripts/deps.sh all installs PipeWire)"; exit 77; }
    done
fi
if [[ ! -x "$BIN" ]]; then
    echo "e2e: no program at $BIN (build it first, or pass its path)" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
mkdir -p "$OUT"
rm -f "$OUT"/*.png

trap 'finish' EXIT
trap 'echo "e2e: stopped (time limit or signal)" >&2; exit 1' INT TERM

for probe in grabcheck sendconfigure; do
    cc -O1 -o "$OUT/$probe" "$HERE/$probe.c" -lX11 || { bad "build the $probe probe"; exit 1; }
done
desktop_start 1024x768 || { bad "start Xvfb, trayer and $DESKTOP_SOUND"; exit 1; }
[[ $DESKTOP_SOUND == pipewire ]] && echo "sound server: $(pactl info | sed -n 's/^Server Name: //p')"
ROOT_HEX="$(printf '%s' "$DESKTOP_ROOT_COLOUR" | tr -d '#' | tr a-f A-F)"
read -r SCREEN_W SCREEN_H < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')

SHOT=""
N=0
shot() { N=$((N + 1)); SHOT="$OUT/$(printf '%02d' $N)-$1.png"; import -window root "$SHOT"; }
pixel() { convert "$SHOT" -format "%[hex:u.p{$1,$2}]" info:; }

# The sink's front-left and front-right volumes, as "L R" in pulse units.
sink() {
    pactl get-sink-volume @DEFAULT_SINK@ |
        awk '{for (i = 1; i <= NF; i++) { if ($i == "front-left:") l = $(i+1); if ($i == "front-right:") r = $(i+1) }} END {print l, r}'
}
# The word value v as the sound server stores it: v * 65536 / 65535, rounded.
to_pulse() { echo $(( ($1 * 65536 + 32767) / 65535 )); }
to_word() { echo $(( ($1 * 65535 + 32768) / 65536 )); }
sink_is() { # sink_is word: both channels at that word, within 2 s
    local want; want="$(to_pulse "$1")"
    local i got
    for ((i = 0; i < 20; i++)); do
        got="$(sink)"
        [[ "$got" == "$want $want" ]] && return 0
        sleep 0.1
    done
    echo "      sink at $got, expected $want $want"
    return 1
}
# Waits (at most 2 s) until two readings of the sink a tenth of a second
# apart agree: the last step sent has arrived.
sink_settles() {
    local i last now; last="$(sink)"
    for ((i = 0; i < 20; i++)); do
        sleep 0.1
        now="$(sink)"
        [[ "$now" == "$last" ]] && return 0
        last="$now"
    done
    return 1
}

icon_window() { xdotool search --name '^Wendrel\. Double-click for menu\.$' 2>/dev/null | head -1; }
icon_docked() {
    local id; id="$(icon_window)"
    [[ -n "$id" ]] || return 1
    local parent; parent="$(xwininfo -id "$id" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}')"
    local root; root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
    [[ -n "$parent" && "$parent" != "$root" ]] && xwininfo -id "$id" | grep -q 'IsViewable'
}
# The icon's centre on screen, into CX and CY.
icon_centre() {
    local ix iy iw ih
    read -r ix iy iw ih < <(geometry "$(icon_window)") || return 1
    CX=$((ix + iw / 2)); CY=$((iy + ih / 2))
}
# Viewable top-level windows other than the tray host's panel.
other_viewable() {
    local id
    for id in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable' || continue
        xwininfo -id "$id" | grep -q '"panel"' && continue
        echo "$id"
    done
}
geometry() { # geometry id: "x y width height"
    [[ -n "$1" ]] || return 1  # xwininfo without a window would wait for a click
    xwininfo -id "$1" 2>/dev/null |
        awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'
}
level_window() { # the viewable 26 x 163 window, as "id x y"
    local id x y w h
    for id in $(other_viewable); do
        read -r x y w h < <(geometry "$id")
        [[ "$w" == 26 && "$h" == 163 ]] && { echo "$id $x $y"; return 0; }
    done
    return 1
}
no_level_window() { ! level_window >/dev/null; }
# The open menu, as "id x y width height": our override-redirect window of
# four entries (About, Help, a separator, Exit), at least 20 px each.
menu_window() {
    local id x y w h
    for id in $(other_viewable); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        read -r x y w h < <(geometry "$id")
        [[ "$w" -ge 100 && "$h" -ge 73 ]] && { echo "$id $x $y $w $h"; return 0; }
    done
    return 1
}
no_menu() { ! menu_window >/dev/null; }
# Where to point at a menu entry: "x y" at the middle of About, Help or Exit
# (3 px of frame, three entries of equal height, a 7 px separator).
menu_item() {
    local id x y w h; read -r id x y w h < <(menu_window) || return 1
    local ih=$(( (h - 13) / 3 ))
    case "$1" in
    About) echo "$((x + w / 2)) $((y + 3 + ih / 2))" ;;
    Help) echo "$((x + w / 2)) $((y + 3 + ih + ih / 2))" ;;
    Exit) echo "$((x + w / 2)) $((y + 3 + 2 * ih + 7 + ih / 2))" ;;
    esac
}
about_window() { xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -1; }
about_shown() { [[ -n "$(about_window)" ]]; }
no_about() { ! about_shown; }
about_focused() { local id; id="$(about_window)"; [[ -n "$id" && "$(xdotool getwindowfocus 2>/dev/null)" == "$id" ]]; }
grabs_free() { # no one holds the pointer or the keyboard
    local said; said="$("$OUT/grabcheck" input)"
    [[ "$said" == free ]] || { echo "      $said"; return 1; }
}
gone() { ! kill -0 "$WENDREL_PID" 2>/dev/null; }

# The pointer on the icon until the level window shows (hover), then a
# double-click there; true once the menu is open.
open_menu() {
    xdotool mousemove "$CX" "$CY"
    desktop_wait 30 level_window
    xdotool click --repeat 2 --delay 80 1
    desktop_wait 50 menu_window
}
# Moves the pointer to x y, away from the icon, and waits until the level
# window is gone: the hover timer has had its last tick, so nothing but what
# a test does next can wake the program.
point_away() {
    xdotool mousemove "$1" "$2"
    desktop_wait 30 no_level_window
}
# A menu or box that missed its end keeps the desktop locked until some
# unrelated message wakes its loop: a hot key does (up, then down), and the
# sink is put back where it was.  Only a program that fails here needs it;
# it lets the checks that follow still say something.
unstick_menu() {
    local i level; level="$(sink)"
    for ((i = 0; i < 5; i++)); do
        menu_window >/dev/null || break
        xdotool key alt+KP_Add alt+KP_Subtract
        desktop_wait 10 no_menu
    done
    [[ $i -gt 0 ]] && sink_settles && pactl set-sink-volume @DEFAULT_SINK@ ${level% *}
    return 0
}
unstick() {
    unstick_menu
    local i level; level="$(sink)"
    for ((i = 0; i < 5; i++)); do
        about_shown || break
        xdotool key Escape alt+KP_Add alt+KP_Subtract
        desktop_wait 10 no_about
    done
    [[ $i -gt 0 ]] && sink_settles && pactl set-sink-volume @DEFAULT_SINK@ ${level% *}
    return 0
}
# close_about command...: with the About box shown, run the command; true
# when the box goes at once.
close_about() {
    about_shown || { echo "      no About box"; return 1; }
    "$@"
    desktop_wait 30 no_about
}
click_ok() { # a click on the About box's OK button
    local x y w h; read -r x y w h < <(geometry "$(about_window)") || return 1
    xdotool mousemove $((x + w / 2)) $((y + h - 26)) click 1
}
press_in_about() { # the keys, once the box has the keyboard focus
    desktop_wait 30 about_focused
    xdotool key "$@"
}

start_program() {
    "$BIN" >>"$OUT/wendrel.log" 2>&1 &
    WENDREL_PID=$!
    desktop_wait 50 icon_docked
}
# After a failed check that ended the program: start it again, so that the
# checks that follow still say something.
restart_if_gone() {
    gone || return 0
    echo "      the program ended; started again for the checks that follow"
    start_program
    icon_centre
}
if [[ $DESKTOP_SOUND == pulseaudio ]]; then
    # shellcheck source=program.sh
    . "$HERE/program.sh"
fi
# shellcheck source=volume.sh
. "$HERE/volume.sh"

echo "screenshots: $OUT"
[[ $FAILED -eq 0 ]]
