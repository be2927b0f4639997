#!/usr/bin/env bash
# The Linux program on a scaled desktop, driven with the mouse as a person
# would: a large screen, a 48 px tray, and the desktop's scale set the way
# desktops set it, as Xft.dpi in the X resource database (xrdb).  The
# program starts at 96 dpi and the scale changes under it, so each step
# also shows that a change takes effect at the next hover or menu:
#   - 1x: the level window 26 x 163; the menu's and the About box's sizes
#   - 2x (Xft.dpi 192): the icon fills the square slot the 48 px tray
#     gives it; hover shows a
#     52 x 326 window wholly on screen where the placement rule puts it;
#     a wheel notch steps 1310 and the bar lights as many segments as at
#     1x; the menu and the About box come at twice their size and answer
#     clicks at their scaled places
#   - 1.5x (Xft.dpi 144): a 39 x 245 window by the rule; the menu and the
#     About box at one and a half times their size, answering clicks
#
#   tests/e2e/linux/scale.sh [path/to/wendrel] [screenshot folder]
#
# Prints "N passed, N failed" last; exits non-zero on any failure.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin scale 200 "$@"
need "scripts/deps.sh e2e" xrdb xdotool trayer convert
e2e_program "${1:-}"
e2e_out e2e-scale "${2:-}"
# shellcheck source=../lib/x11.sh
. "$E2E_LIB/x11.sh"

at_exit desktop_stop
DESKTOP_TRAY=0 desktop_start 2560x1600 || { bad "start Xvfb and the sound server"; exit 1; }
DESKTOP_TRAY_HEIGHT=48 desktop_start_tray || { bad "start trayer"; exit 1; }

near() { # near got want: within a pixel either way
    local d=$(($1 - $2))
    [[ ${d#-} -le 1 ]] || { echo "      $1, expected $2"; return 1; }
}
# The desktop's scale, set as desktops set it; lengths at it (at_scale)
# follow Q, in quarters.
set_dpi() {
    echo "Xft.dpi: $1" | xrdb -merge
    Q=$(($1 * 4 / 96))
    LEVEL_SIZE="$(at_scale 26) $(at_scale 163)"
}
placed_by_rule() { # above the pointer, s x 16 to its left, wholly on the 2560 x 1600 screen
    local w h ex ey
    read -r w h <<<"$LEVEL_SIZE"
    ex=$((CX - $(at_scale 16))) ey=$((CY - h - $(at_scale 15)))
    [[ $((ex + w)) -gt 2560 ]] && ex=$((2560 - w))
    [[ "$LX $LY" == "$ex $ey" ]] || { echo "      at $LX $LY, expected $ex $ey (pointer $CX $CY)"; return 1; }
    [[ $LX -ge 0 && $LY -ge 0 && $((LX + w)) -le 2560 && $((LY + h)) -le 1600 ]]
}
# About chosen from the menu by mouse; the menu's size in MW MH, the box's
# in AW AH.
open_about() { open_menu && choose_about; }

check "the icon docks in a 48 px tray" start_docked

# --- 1x: the sizes everything else is measured against
set_dpi 96
check "1x: hover shows the 26 x 163 window by the rule" eval 'hover && placed_by_rule'
shot 1x-level
check "1x: About chosen by mouse shows the box" open_about
MW1=$MW MH1=$MH AW1=${AW:-0} AH1=${AH:-0}
shot 1x-about
check "1x: a click on OK closes the box" click_ok

# --- 2x, set while the program runs
set_dpi 192
LEVEL_K=2
# The tray gives a square slot a little under its 48 px height (its frame
# takes the rest); the picture must fill most of it, not sit at 16 px.
icon_fills() {
    local ix iy iw ih tw th
    read -r ix iy iw ih < <(geometry "$(icon_window)") || return 1
    [[ $iw -eq $ih && $ih -ge 40 ]] || { echo "      the icon's window is $iw x $ih"; return 1; }
    import -window root "$OUT/icon.png" || return 1
    read -r tw th < <(convert "$OUT/icon.png" -crop "${iw}x${ih}+${ix}+${iy}" +repage -fuzz 3% -trim -format '%w %h' info:)
    [[ $((tw * 10)) -ge $((iw * 8)) && $((th * 10)) -ge $((ih * 8)) ]] ||
        { echo "      the picture covers $tw x $th of a ${iw} x ${ih} slot"; return 1; }
}
check "the icon asks for a square slot of the tray's height and is drawn to fill it" icon_fills
check "2x: the next hover shows a 52 x 326 window, wholly on screen, by the rule" eval 'hover && placed_by_rule'
shot 2x-level
pactl set-sink-volume @DEFAULT_SINK@ "$(to_pulse 32768)"
sink_settles
W0="$(to_word "$(sink | awk '{print $2}')")"
xdotool click 4
check "2x: a wheel notch steps 1310" sink_is $((W0 + 1310))
check "2x: the bar lights as many segments as at 1x" eval 'desktop_wait 20 bar_shows "$(lit_for $((W0 + 1310)))"'
shot 2x-stepped
check "2x: About chosen by mouse shows the box" open_about
check "2x: the menu was twice its 1x size" eval 'near $MW $(at_scale $MW1) && near $MH $(at_scale $MH1)'
check "2x: the About box is twice its 1x size" eval 'near $AW $(at_scale $AW1) && near $AH $(at_scale $AH1)'
shot 2x-about
check "2x: a click on the scaled OK closes the box" click_ok

# --- 1.5x
set_dpi 144
LEVEL_K=""
check "1.5x: the next hover shows a 39 x 245 window by the rule" eval 'hover && placed_by_rule'
shot 1.5x-level
check "1.5x: About chosen by mouse shows the box" open_about
check "1.5x: the menu was one and a half times its 1x size" \
    eval 'near $MW $(at_scale $MW1) && near $MH $(at_scale $MH1)'
check "1.5x: the About box is one and a half times its 1x size" \
    eval 'near $AW $(at_scale $AW1) && near $AH $(at_scale $AH1)'
shot 1.5x-about
check "1.5x: a click on the scaled OK closes the box" click_ok
check "the program ran throughout" kill -0 "$WENDREL_PID"

[[ $FAILED -eq 0 ]]
