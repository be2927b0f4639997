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

if [[ -z "${WENDREL_E2E_LIMITED:-}" ]]; then
    WENDREL_E2E_LIMITED=1 exec timeout -k 10 200 "$0" "$@"
fi

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/../../.." && pwd)"
BIN="$(realpath "${1:-$ROOT/build/ci/app/wendrel}")"
OUT="${2:-$(dirname "$(dirname "$BIN")")/e2e-scale}"
# shellcheck source=../../../scripts/desktop.sh
source "$ROOT/scripts/desktop.sh"
# shellcheck source=checks.sh
source "$HERE/checks.sh"

for tool in xrdb xdotool trayer convert; do
    command -v "$tool" >/dev/null || { echo "scale: missing $tool (scripts/deps.sh e2e)"; exit 77; }
done
mkdir -p "$OUT"
rm -f "$OUT"/*.png

trap 'finish' EXIT
DESKTOP_TRAY=0 desktop_start 2560x1600 || { bad "start Xvfb and the sound server"; exit 1; }
trayer --edge bottom --align right --widthtype request --height 48 --SetDockType true --SetPartialStrut true \
    --transparent false --tint 0xc0c0c0 >>"$DESKTOP_TMP/trayer.log" 2>&1 &
DESKTOP_PIDS+=($!)
desktop_wait 100 desktop_tray_ready || { bad "start trayer"; exit 1; }

N=0
shot() { N=$((N + 1)); SHOT="$OUT/$(printf '%02d' $N)-$1.png"; import -window root "$SHOT"; }
# A length at scale Q (in quarters), rounded half up, as the program rounds.
at_scale() { echo $((($1 * Q + 2) / 4)); }
near() { # near got want: within a pixel either way
    local d=$(($1 - $2))
    [[ ${d#-} -le 1 ]] || { echo "      $1, expected $2"; return 1; }
}
set_dpi() {
    echo "Xft.dpi: $1" | xrdb -merge
    Q=$(($1 * 4 / 96))
    LEVEL_SIZE="$(at_scale 26) $(at_scale 163)"
}
about_window() { xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -1; }
about_shown() { [[ -n "$(about_window)" ]]; }
no_about() { ! about_shown; }

# The pointer rests on the icon until the level window shows: "x y" in LX LY.
hover() {
    xdotool mousemove 5 5
    desktop_wait 30 no_level_window
    icon_centre || return 1
    xdotool mousemove "$CX" "$CY"
    desktop_wait 30 level_window || return 1
    read -r _ LX LY < <(level_window)
}
placed_by_rule() { # above the pointer, s x 16 to its left, wholly on the 2560 x 1600 screen
    local w h ex ey
    read -r w h <<<"$LEVEL_SIZE"
    ex=$((CX - $(at_scale 16))) ey=$((CY - h - $(at_scale 15)))
    [[ $((ex + w)) -gt 2560 ]] && ex=$((2560 - w))
    [[ "$LX $LY" == "$ex $ey" ]] || { echo "      at $LX $LY, expected $ex $ey (pointer $CX $CY)"; return 1; }
    [[ $LX -ge 0 && $LY -ge 0 && $((LX + w)) -le 2560 && $((LY + h)) -le 1600 ]]
}
# A double-click on the icon opens the menu; its size into MW MH.
open_menu() {
    hover || return 1
    xdotool click --repeat 2 --delay 80 1
    desktop_wait 50 menu_window || return 1
    read -r _ MX0 MY0 MW MH < <(menu_window)
}
# The middle of About in the open menu: the frame of 3 px and the three
# entries of equal height around a 7 px separator, each length at the scale.
about_item() {
    local frame sep ih
    frame=$(at_scale 3) sep=$(at_scale 7)
    ih=$(((MH - 2 * frame - sep) / 3))
    echo "$((MX0 + MW / 2)) $((MY0 + frame + ih / 2))"
}
# About chosen from the menu by mouse; the box's size into AW AH.
open_about() {
    local x y
    open_menu || return 1
    read -r x y < <(about_item)
    xdotool mousemove "$x" "$y"
    desktop_wait 30 no_level_window
    xdotool click 1
    desktop_wait 30 no_menu || return 1
    desktop_wait 50 about_shown || return 1
    local ax ay
    read -r ax ay AW AH < <(geometry "$(about_window)")
    OKX=$((ax + AW / 2)) OKY=$((ay + AH - $(at_scale 26)))
}
close_about_by_ok() {
    xdotool mousemove "$OKX" "$OKY" click 1
    desktop_wait 30 no_about
}

"$BIN" >>"$OUT/wendrel.log" 2>&1 &
WENDREL_PID=$!
check "the icon docks in a 48 px tray" desktop_wait 100 icon_docked

# --- 1x: the sizes everything else is measured against
set_dpi 96
check "1x: hover shows the 26 x 163 window by the rule" eval 'hover && placed_by_rule'
shot 1x-level
check "1x: About chosen by mouse shows the box" open_about
MW1=$MW MH1=$MH AW1=${AW:-0} AH1=${AH:-0}
shot 1x-about
check "1x: a click on OK closes the box" close_about_by_ok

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
check "2x: a click on the scaled OK closes the box" close_about_by_ok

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
check "1.5x: a click on the scaled OK closes the box" close_about_by_ok
check "the program ran throughout" kill -0 "$WENDREL_PID"

[[ $FAILED -eq 0 ]]
