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
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin e2e 240 "$@"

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
[[ $DESKTOP_SOUND == pipewire ]] && need "scripts/deps.sh all installs PipeWire" $(desktop_sound_tools)
e2e_program "${1:-}"
e2e_out "$FOLDER" "${2:-}"
# shellcheck source=../lib/x11.sh
. "$E2E_LIB/x11.sh"

# A stand-in for the desktop's xdg-open, first on the PATH the program gets:
# it records what Help hands it ("number-of-arguments arguments").
HELP="$(dirname "$(dirname "$BIN")")/share/wendrel/help/index.html"
export XDG_OPEN_LOG="$OUT/xdg-open.log"
mkdir -p "$OUT/bin"
cat >"$OUT/bin/xdg-open" <<'STUB'
#!/bin/sh
printf '%s %s\n' "$#" "$*" >>"$XDG_OPEN_LOG"
STUB
chmod +x "$OUT/bin/xdg-open"
export PATH="$OUT/bin:$PATH"

for probe in grabcheck sendconfigure; do
    cc -O1 -o "$OUT/$probe" "$HERE/$probe.c" -lX11 || { bad "build the $probe probe"; exit 1; }
done
cc -O1 -o "$OUT/argbtray" "$HERE/argbtray.c" -lXcomposite -lXdamage -lXrender -lX11 ||
    { bad "build the argbtray probe"; exit 1; }
at_exit desktop_stop
desktop_start 1024x768 || { bad "start Xvfb, trayer and $DESKTOP_SOUND"; exit 1; }
[[ $DESKTOP_SOUND == pipewire ]] && echo "sound server: $(pactl info | sed -n 's/^Server Name: //p')"
ROOT_HEX="$(printf '%s' "$DESKTOP_ROOT_COLOUR" | tr -d '#' | tr a-f A-F)"
read -r SCREEN_W SCREEN_H < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')

pixel() { convert "$SHOT" -format "%[hex:u.p{$1,$2}]" info:; }
grabs_free() { # no one holds the pointer or the keyboard
    local said; said="$("$OUT/grabcheck" input)"
    [[ "$said" == free ]] || { echo "      $said"; return 1; }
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
press_in_about() { # the keys, once the box has the keyboard focus
    desktop_wait 30 about_focused
    xdotool key "$@"
}
# After a failed check that ended the program: start it again, so that the
# checks that follow still say something.
restart_if_gone() {
    gone || return 0
    echo "      the program ended; started again for the checks that follow"
    start_docked
}

# With --sound pipewire only the volume checks run: the rest does not
# depend on the sound server.
if [[ $DESKTOP_SOUND == pipewire ]]; then
    # shellcheck source=volume.sh
    . "$HERE/volume.sh"
    echo "screenshots: $OUT"
    [[ $FAILED -eq 0 ]]
    exit
fi

# --- start: a known volume first, so every expected value follows from it
pactl set-sink-volume @DEFAULT_SINK@ 32768
W0=$(to_word 32768)
xdotool mousemove 200 200
check "the icon docks in the tray" start_docked
# Started: its level window has been shown off screen and hidden again.
check "nothing but the icon is visible after start" test -z "$(other_viewable)"
shot start
check "the start-up reads the volume and writes nothing" test "$(sink)" = "32768 32768"
check "Alt + keypad plus/minus are held by the program" test "$("$OUT/grabcheck")" = taken
# Where hover puts the level window: 16 px left of the pointer, its bottom
# 15 px above it; below the pointer where the top of the screen or of the
# work area would cut it; shifted inside at the screen's sides.
# placement_is "what" pointer-x pointer-y [work-area-top]
placement_is() {
    local what=$1 px=$2 py=$3 top=${4:-0}
    local ex=$((px - 16)) ey=$((py - 163 - 15))
    [[ $ey -lt $top ]] && ey=$((py + 15))
    [[ $((ex + 26)) -gt $SCREEN_W ]] && ex=$((SCREEN_W - 26))
    [[ $ex -lt 0 ]] && ex=0
    local id lx ly
    if ! read -r id lx ly < <(level_window); then
        bad "$what (no level window)"
        return
    fi
    if [[ "$lx $ly" == "$ex $ey" ]]; then ok "$what"; else bad "$what"; echo "      at $lx $ly, expected $ex $ey"; fi
}
level_on_screen() { # the level window lies wholly on the screen
    local id lx ly
    read -r id lx ly < <(level_window) || return 1
    [[ $lx -ge 0 && $ly -ge 0 && $((lx + 26)) -le $SCREEN_W && $((ly + 163)) -le $SCREEN_H ]] ||
        { echo "      at $lx $ly"; return 1; }
}

# --- hover
hover
shot hover
placement_is "hover shows the level window above the pointer, inside the screen's right edge" "$CX" "$CY"
if read -r _ LX LY < <(level_window); then
    cut_ok=1
    for p in 0,0 13,0 25,1 0,26 13,27 25,28 3,9; do
        [[ "$(pixel $((LX + ${p%,*})) $((LY + ${p#*,})))" == "$ROOT_HEX" ]] || { cut_ok=0; echo "      ($p) not cut"; }
    done
    check "the skin's cut rows 0-1, 26-28 and the hole at (3, 9) show the desktop" test $cut_ok = 1
    check "the skin's body is drawn (row 2, and the LED bar)" \
        test "$(pixel $((LX + 13)) $((LY + 2)))" != "$ROOT_HEX" -a "$(pixel $((LX + 13)) $((LY + 100)))" != "$ROOT_HEX"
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

# --- holding a button on the icon: a step about every 80 ms (the one
# measurement of time here: the button is held for 1.2 s, and the steps in
# that time are counted)
steps_since() { # steps_since word: how many 1310 steps the sink moved from it
    local l r; read -r l r < <(sink)
    echo $(( ($(to_word "$r") - $1) / 1310 ))
}
hover
xdotool mousedown 1; sleep 1.2; xdotool mouseup 1
sink_settles
shot hold-left
UP=$(steps_since "$W2")
check "holding the left button steps up about every 80 ms ($UP steps in 1.2 s)" test "$UP" -ge 10 -a "$UP" -le 17
read -r _ R < <(sink); W3=$(to_word "$R")
xdotool mousedown 3; sleep 1.2; xdotool mouseup 3
sink_settles
DOWN=$(( -$(steps_since "$W3") ))
check "holding the right button steps down about every 80 ms ($DOWN steps in 1.2 s)" test "$DOWN" -ge 10 -a "$DOWN" -le 17
away

# --- any client may claim a huge size for the icon: it is drawn at 256 px
# at most (65535 x 65535 would be 17 GB).  Its address space is bounded
# for this step, so that a program that does try fails instead of taking
# the machine's memory.
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$WENDREL_PID/status" 2>/dev/null || echo 0; }
vm_kib() { awk '/^VmSize:/ {print $2}' "/proc/$WENDREL_PID/status" 2>/dev/null || echo 0; }
prlimit --pid "$WENDREL_PID" --as=$(( ($(vm_kib) + 1048576) * 1024 )) 2>/dev/null
RSS0=$(rss_kib)
"$OUT/sendconfigure" "$(icon_window)" 65535 65535
xdotool mousemove "$CX" "$CY"
check "after a 65535 x 65535 ConfigureNotify on the icon the program runs on" desktop_wait 30 level_window
RSS1=$(rss_kib)
check "... and draws the icon without growing (${RSS0} KiB -> ${RSS1} KiB resident)" \
    test "$RSS1" -gt 0 -a $((RSS1 - RSS0)) -lt 16384
prlimit --pid "$WENDREL_PID" --as=unlimited 2>/dev/null
away 200 200
restart_if_gone

# --- a tray host restart: the icon comes back
desktop_kill "$DESKTOP_TRAY_PID"
desktop_start_tray
check "the icon docks again when the tray host restarts" desktop_wait 50 icon_docked
shot tray-restarted
icon_centre
# shellcheck source=composited.sh
. "$HERE/composited.sh"

# --- the menu and the About box, driven as people do: the pointer leaves
# the icon for the menu (so no timer runs any more) and the mouse chooses.
# A choice or dismissal must take effect at once, and the menu's pointer
# and keyboard grabs must end with it.
read -r _ R < <(sink); WM=$(to_word "$R")
volume_kept() { # the sink is still at word WM
    local got; got="$(sink)"
    [[ "$got" == "$(to_pulse "$WM") $(to_pulse "$WM")" ]] || { echo "      sink at $got"; return 1; }
}

# About with the left button; the box closed with a click on OK.
check "a double-click opens the menu" open_menu
read -r MX MY < <(menu_item About)
away "$MX" "$MY"
shot menu
xdotool click 1
check "a left click on About closes the menu at once" desktop_wait 30 no_menu
check "... and ends its pointer and keyboard grabs" grabs_free
unstick_menu
check "... and shows the About box" desktop_wait 50 about_shown
shot about
check "a click on OK closes the About box at once" close_about click_ok
unstick
# The pointer rests, away from the icon, for a second in which nothing may
# step: the time itself is what is tested.
sleep 1
check "the volume did not move from the double-click to a second after About closed" volume_kept

# About with the right button, the pointer left on the entry; the box
# closed with Escape.
check "a double-click opens the menu" open_menu
read -r MX MY < <(menu_item About)
away "$MX" "$MY"
xdotool click 3
check "a right click on About closes the menu at once" desktop_wait 30 no_menu
check "... and ends its pointer and keyboard grabs" grabs_free
unstick_menu
check "... and shows the About box" desktop_wait 50 about_shown
check "Escape closes the About box at once" close_about press_in_about Escape
unstick
sleep 1  # the pointer rests where About was, for a second in which nothing may step
check "the volume did not move from the double-click to a second after About closed" volume_kept

# Enter on the first entry, the pointer away from the menu; the box closed
# with Enter.
check "a double-click opens the menu" open_menu
away 300 300
xdotool key Down Return
check "Enter in the menu closes it at once" desktop_wait 30 no_menu
check "... and ends its pointer and keyboard grabs" grabs_free
unstick_menu
check "... and chooses About" desktop_wait 50 about_shown
check "Enter closes the About box at once" close_about press_in_about Return
unstick

# Help with the left button: the help pages installed with the program go
# to xdg-open, once.
check "a double-click opens the menu" open_menu
read -r MX MY < <(menu_item Help)
away "$MX" "$MY"
shot menu-help
xdotool click 1
check "a left click on Help closes the menu at once" desktop_wait 30 no_menu
check "... and ends its pointer and keyboard grabs" grabs_free
unstick_menu
help_opened() { [[ "$(cat "$XDG_OPEN_LOG" 2>/dev/null)" == "1 $HELP" ]]; }
desktop_wait 50 help_opened
check "... and hands xdg-open the help pages, $HELP" help_opened
help_opened || echo "      xdg-open got: $(cat "$XDG_OPEN_LOG" 2>/dev/null)"

# Escape, and a click outside, close the menu with no choice.
check "a double-click opens the menu" open_menu
away 300 300
xdotool key Escape
check "Escape closes the menu at once" desktop_wait 30 no_menu
check "... and ends its pointer and keyboard grabs" grabs_free
unstick
check "a double-click opens the menu" open_menu
away 300 300
xdotool click 1
check "a click outside the menu closes it at once" desktop_wait 30 no_menu
check "... and ends its pointer and keyboard grabs" grabs_free
check "... and chooses nothing" no_about
unstick
check "the volume did not move in all these menus" volume_kept

# --- the level window on screen wherever the tray is: at the top edge it
# appears below the pointer, at the left end it is not cut
desktop_kill "$DESKTOP_TRAY_PID"
desktop_start_tray top right
desktop_wait 50 icon_docked
hover
shot top-edge
placement_is "tray at the top edge: the level window appears below the pointer" "$CX" "$CY"
check "... wholly on screen" level_on_screen
away 200 200

desktop_kill "$DESKTOP_TRAY_PID"
desktop_start_tray bottom left
desktop_wait 50 icon_docked
hover
shot left-end
placement_is "icon at the left end (x $CX): the level window is not cut at the left" "$CX" "$CY"
check "... wholly on screen" level_on_screen
away 200 200

# A desktop whose work area (_NET_WORKAREA, from its window manager) starts
# less than the window's height above the pointer: the window goes below
# the pointer (off the bottom here, as the program decides; this checks
# only that the work area is read).
WORK_TOP=$((CY - 100))
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0,$WORK_TOP,$SCREEN_W,$((SCREEN_H - WORK_TOP))"
hover
placement_is "a work area that starts at y $WORK_TOP: the level window appears below the pointer" "$CX" "$CY" "$WORK_TOP"
away 200 200
xprop -root -remove _NET_WORKAREA

# --- Exit, chosen with the mouse
check "a double-click opens the menu" open_menu
shot menu-exit
read -r MX MY < <(menu_item Exit)
away "$MX" "$MY"
xdotool click 1
check "a click on Exit ends the process" desktop_wait 50 gone
unstick
shot exited
check "the icon is gone" test -z "$(icon_window)"
check "nothing of the program is left on screen" test -z "$(other_viewable)"
check "the pointer and keyboard are free" grabs_free
check "the hot keys are free again" test "$("$OUT/grabcheck")" = free
if gone; then
    wait "$WENDREL_PID" 2>/dev/null; RC=$?
    check "exit code 0 (was $RC)" test "$RC" = 0
    WENDREL_PID=""
fi

# shellcheck source=volume.sh
. "$HERE/volume.sh"

echo "screenshots: $OUT"
[[ $FAILED -eq 0 ]]
