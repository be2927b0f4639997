#!/usr/bin/env bash
# End-to-end checks of the Linux program on a real X server (Xvfb), a real
# tray host (trayer) and a real sound server (PulseAudio with a null sink),
# driven with xdotool like a person would, judged from screenshots, from the
# sound server's own volume and from the X server's window tree.
#
#   tests/e2e/linux/run.sh [path/to/wendrel] [screenshot folder]
#
# Screenshots of every step go to the folder (default: e2e-linux beside the
# binary's build folder).  Prints "N passed, N failed" last; exits non-zero
# on any failure.  Starts and stops every service itself, and gives up on
# its own after a few minutes whatever happens.
set -u

# Never hang, whatever a step waits for: the whole run has a time limit.
if [[ -z "${WENDREL_E2E_LIMITED:-}" ]]; then
    WENDREL_E2E_LIMITED=1 exec timeout -k 10 240 "$0" "$@"
fi

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
BIN="${1:-${WENDREL_BIN:-$ROOT/build/app/wendrel}}"
BIN="$(realpath "$BIN" 2>/dev/null || echo "$BIN")"
OUT="${2:-$(dirname "$(dirname "$BIN")")/e2e-linux}"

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

if [[ ! -x "$BIN" ]]; then
    echo "e2e: no program at $BIN (build it first, or pass its path)" >&2
    echo "0 passed, 1 failed"
    exit 1
fi
mkdir -p "$OUT"
rm -f "$OUT"/*.png

trap 'finish' EXIT
trap 'echo "e2e: stopped (time limit or signal)" >&2; exit 1' INT TERM

cc -O1 -o "$OUT/grabcheck" "$HERE/grabcheck.c" -lX11 || { bad "build the grab checker"; exit 1; }
desktop_start 1024x768 || { bad "start Xvfb, trayer and PulseAudio"; exit 1; }
ROOT_HEX="$(printf '%s' "$DESKTOP_ROOT_COLOUR" | tr -d '#' | tr a-f A-F)"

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

icon_window() { xdotool search --name '^Wendrel\. Double-click for menu\.$' 2>/dev/null | head -1; }
icon_docked() {
    local id; id="$(icon_window)"
    [[ -n "$id" ]] || return 1
    local parent; parent="$(xwininfo -id "$id" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}')"
    local root; root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
    [[ -n "$parent" && "$parent" != "$root" ]] && xwininfo -id "$id" | grep -q 'IsViewable'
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
level_window() { # the viewable 26 x 163 window, as "id x y"
    local id
    for id in $(other_viewable); do
        local geo; geo="$(xwininfo -id "$id")"
        local w h x y
        w=$(awk '/Width:/ {print $2}' <<<"$geo"); h=$(awk '/Height:/ {print $2}' <<<"$geo")
        x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geo"); y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geo")
        [[ "$w" == 26 && "$h" == 163 ]] && { echo "$id $x $y"; return 0; }
    done
    return 1
}
no_level_window() { ! level_window >/dev/null; }
gone() { ! kill -0 "$WENDREL_PID" 2>/dev/null; }

# --- start: a known volume first, so every expected value follows from it
pactl set-sink-volume @DEFAULT_SINK@ 32768
W0=$(to_word 32768)
xdotool mousemove 200 200
"$BIN" >"$OUT/wendrel.log" 2>&1 &
WENDREL_PID=$!

check "the icon docks in the tray" desktop_wait 50 icon_docked
sleep 0.5
shot start
check "nothing but the icon is visible after start" test -z "$(other_viewable)"
check "the start-up reads the volume and writes nothing" test "$(sink)" = "32768 32768"
check "Alt + keypad plus/minus are held by the program" test "$("$OUT/grabcheck")" = taken

read -r IX IY IW IH < <(xwininfo -id "$(icon_window)" |
    awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
CX=$((IX + IW / 2)); CY=$((IY + IH / 2))

# --- hover
xdotool mousemove "$CX" "$CY"
desktop_wait 20 level_window
shot hover
if read -r _ LX LY < <(level_window); then
    check "hover shows the level window at X-16, Y-163-15" test "$LX $LY" = "$((CX - 16)) $((CY - 178))"
    cut_ok=1
    for p in 0,0 13,0 25,1 0,26 13,27 25,28 3,9; do
        [[ "$(pixel $((LX + ${p%,*})) $((LY + ${p#*,})))" == "$ROOT_HEX" ]] || { cut_ok=0; echo "      ($p) not cut"; }
    done
    check "the skin's cut rows 0-1, 26-28 and the hole at (3, 9) show the desktop" test $cut_ok = 1
    check "the skin's body is drawn (row 2, and the LED bar)" \
        test "$(pixel $((LX + 13)) $((LY + 2)))" != "$ROOT_HEX" -a "$(pixel $((LX + 13)) $((LY + 100)))" != "$ROOT_HEX"
else
    bad "hover shows the level window"
fi

# --- one wheel notch over the icon while the window shows
xdotool click 4
W1=$((W0 + 1310))
check "one wheel notch raises both channels by 1310/65535" sink_is "$W1"
shot wheel

# --- moving away hides the window
xdotool mousemove 200 200
check "moving away hides the level window" desktop_wait 20 no_level_window
shot away

# --- the hot keys, from anywhere
xdotool key alt+KP_Add
check "Alt + keypad plus steps up" sink_is $((W1 + 1310))
xdotool key alt+KP_Subtract
xdotool key alt+KP_Subtract
check "Alt + keypad minus steps down" sink_is $((W1 - 1310))
W2=$((W1 - 1310))

# --- holding a button on the icon: a step about every 80 ms
steps_since() { # steps_since word: how many 1310 steps the sink moved from it
    local l r; read -r l r < <(sink)
    echo $(( ($(to_word "$r") - $1) / 1310 ))
}
xdotool mousemove "$CX" "$CY"
sleep 0.3
xdotool mousedown 1; sleep 1.2; xdotool mouseup 1
sleep 0.3
shot hold-left
UP=$(steps_since "$W2")
check "holding the left button steps up about every 80 ms ($UP steps in 1.2 s)" test "$UP" -ge 10 -a "$UP" -le 17
read -r _ R < <(sink); W3=$(to_word "$R")
xdotool mousedown 3; sleep 1.2; xdotool mouseup 3
sleep 0.3
DOWN=$(( -$(steps_since "$W3") ))
check "holding the right button steps down about every 80 ms ($DOWN steps in 1.2 s)" test "$DOWN" -ge 10 -a "$DOWN" -le 17
xdotool mousemove 200 200
desktop_wait 20 no_level_window

# --- a tray host restart: the icon comes back
desktop_kill "$DESKTOP_TRAY_PID"
desktop_start_tray
check "the icon docks again when the tray host restarts" desktop_wait 50 icon_docked
shot tray-restarted
read -r IX IY IW IH < <(xwininfo -id "$(icon_window)" |
    awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
CX=$((IX + IW / 2)); CY=$((IY + IH / 2))

# --- double-click, About
before="$(other_viewable | sort)"
xdotool mousemove "$CX" "$CY" click --repeat 2 --delay 80 1
sleep 0.5
shot menu
check "a double-click opens the menu" test "$(other_viewable | wc -l)" -ge 1
xdotool key Down Return
sleep 0.5
shot about
about="$(xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -1)"
check "About shows the About box" test -n "$about"
xdotool key Return
check "Enter closes the About box" desktop_wait 20 bash -c "! xdotool search --onlyvisible --name '^About\$' >/dev/null 2>&1"
# The mouse-down raised after the double-click holds the volume stepping up
# until the pointer leaves; take it away before the next command.
xdotool mousemove 200 200
sleep 0.3

# --- double-click, Exit
xdotool mousemove "$CX" "$CY" click --repeat 2 --delay 80 1
sleep 0.5
shot menu-exit
xdotool key Up Return
check "Exit ends the process" desktop_wait 50 gone
shot exited
check "the icon is gone" test -z "$(icon_window)"
check "nothing of the program is left on screen" test -z "$(other_viewable)"
check "the hot keys are free again" test "$("$OUT/grabcheck")" = free
wait "$WENDREL_PID" 2>/dev/null; RC=$?
check "exit code 0 (was $RC)" test "$RC" = 0
WENDREL_PID=""

# shellcheck source=volume.sh
. "$HERE/volume.sh"

echo "screenshots: $OUT"
[[ $FAILED -eq 0 ]]
