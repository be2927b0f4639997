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
#   - the menu's text at every scale: antialiased (greys between the text
#     and the face), as tall as the 1x text times the scale, and at 2x drawn
#     for 2x (no 2 x 2 blocks of one colour, as 1x text multiplied has)
#   - with xsettingsd announcing Gtk/FontName "DejaVu Serif 14", the tip's
#     text is that font at that size: the size ImageMagick sets the same
#     text at in it, and more like it than like DejaVu Sans 14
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
# The open menu as it looks, into $OUT/menu-q$Q.png, once its text is drawn.
menu_drawn() {
    local id x y w h; read -r id x y w h < <(menu_window) || return 1
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "$OUT/menu-q$Q.png" &&
        convert "$OUT/menu-q$Q.png" -depth 8 ppm:- | "$E2E_LIB/textpixels.py" ink >/dev/null
}
menu_shot() { desktop_wait 30 menu_drawn; }
# What the menu's text shows at scale Q (in quarters): "ink FIRST LAST
# HEIGHT", "greys N" between black and the face, "blocks PERCENT" of 2 x 2
# blocks with ink whose pixels differ.
menu_text() { convert "$OUT/menu-q${2:-$Q}.png" -depth 8 ppm:- | "$E2E_LIB/textpixels.py" "$1" ${3:+"$3"}; }
ink_height() { menu_text ink "$1" | awk '{print $3}'; }
antialiased() { # greys between the text and the face, as smoothed text has
    local n; n="$(menu_text greys "$Q" F0F0F0)"
    [[ $n -ge 8 ]] || { echo "      $n greys between the text and the face"; return 1; }
}
not_multiplied() { # text drawn for the scale: most 2 x 2 blocks with ink are not one colour
    local p; p="$(menu_text blocks)"
    [[ $p -ge 30 ]] || { echo "      $p % of the blocks with ink are not one colour"; return 1; }
}
text_follows_scale() { # the captions' height is the 1x height times the scale, within 2 px
    local h1 h; h1="$(ink_height 4)" h="$(ink_height "$Q")"
    local want=$(((h1 * Q + 2) / 4)) d
    d=$((h - want))
    [[ ${d#-} -le 2 ]] || { echo "      the text is $h px tall, $h1 at 1x, expected $want"; return 1; }
}

# About chosen from the menu by mouse, the menu's text seen first; the
# menu's size in MW MH, the box's in AW AH.
open_about() { open_menu && menu_shot && choose_about; }

check "the icon docks in a 48 px tray" start_docked

# --- 1x: the sizes everything else is measured against
set_dpi 96
check "1x: hover shows the 26 x 163 window by the rule" eval 'hover && placed_by_rule'
shot 1x-level
check "1x: About chosen by mouse shows the box" open_about
MW1=$MW MH1=$MH AW1=${AW:-0} AH1=${AH:-0}
check "1x: the menu's text is antialiased" antialiased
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
check "2x: the menu's text is drawn for 2x, not multiplied in 2 x 2 blocks" not_multiplied
check "2x: the menu's text is twice its 1x height" text_follows_scale
check "2x: the menu's text is antialiased" antialiased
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
check "1.5x: the menu's text is one and a half times its 1x height" text_follows_scale
check "1.5x: the menu's text is antialiased" antialiased
shot 1.5x-about
check "1.5x: a click on the scaled OK closes the box" click_ok
check "the program ran throughout" kill -0 "$WENDREL_PID"

# --- the desktop's font, named by a settings manager: DejaVu Serif 14
set_dpi 96
pactl set-sink-volume @DEFAULT_SINK@ "$(to_pulse 32768)"  # the tip reads 50 %
TIP_LABEL="Wendrel: 50 %%. Double-click for menu."  # as ImageMagick's label: reads it
tip_window() {
    local id
    for id in $(other_viewable); do
        xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && { echo "$id"; return 0; }
    done
    return 1
}
no_tip() { ! tip_window >/dev/null; }
# The pointer rests on the icon until the tip shows; its text's ink,
# trimmed, into $OUT/tip-ink.png.
tip_ink() {
    local x y w h top left
    read -r x y w h < <(geometry "$(tip_window)") || return 1
    # Inside its 1 px black frame.
    import -window root -crop "$((w - 2))x$((h - 2))+$((x + 1))+$((y + 1))" +repage "$OUT/tip.png" || return 1
    read -r top _ h < <(convert "$OUT/tip.png" -depth 8 ppm:- | "$E2E_LIB/textpixels.py" ink) || return 1
    read -r left _ w < <(convert "$OUT/tip.png" -depth 8 ppm:- | "$E2E_LIB/textpixels.py" ink-columns) || return 1
    convert "$OUT/tip.png" -crop "${w}x${h}+${left}+${top}" +repage "$OUT/tip-ink.png"
}
# The same text set by ImageMagick (FreeType too) in a font at a size, at
# 96 dpi, trimmed to its ink: its size and how far from it the tip's is.
set_text() { convert -density 96 -font "$1" -pointsize "$2" label:"$TIP_LABEL" -trim +repage "$OUT/ref.png"; }
ref_size() { identify -format '%w %h' "$OUT/ref.png"; }
distance() { # root mean square difference, 0 to 1, with the tip's ink fitted onto the reference
    local size; size="$(identify -format '%wx%h' "$OUT/ref.png")"
    # Softened alike, so that a glyph placed half a pixel off counts for
    # less than a glyph of another shape.
    convert "$OUT/tip-ink.png" -resize "${size}!" -blur 0x1.5 "$OUT/tip-fit.png"
    convert "$OUT/ref.png" -blur 0x1.5 "$OUT/ref-soft.png"
    compare -metric RMSE "$OUT/tip-fit.png" "$OUT/ref-soft.png" null: 2>&1 | sed 's/.*(\(.*\))/\1/'
}
tip_in_font() { # the tip's text is the size DejaVu Serif 14 sets it at, and looks more like it than like the sans
    local rw rh tw th serif sans
    tip_ink || return 1
    read -r tw th < <(identify -format '%w %h' "$OUT/tip-ink.png")
    set_text DejaVu-Sans 14 && sans="$(distance)"
    set_text DejaVu-Serif 14 && serif="$(distance)"
    read -r rw rh < <(ref_size)
    echo "      tip text ${tw}x${th}, DejaVu Serif 14 ${rw}x${rh}; distance to it $serif, to DejaVu Sans 14 $sans"
    [[ $(( (tw - rw) * 100 / rw )) -ge -3 && $(( (tw - rw) * 100 / rw )) -le 3 && $((th - rh)) -ge -2 && $((th - rh)) -le 2 ]] &&
        awk -v a="$serif" -v b="$sans" 'BEGIN {exit !(a < b * 0.8)}'
}
printf 'Gtk/FontName "DejaVu Serif 14"\n' >"$OUT/xsettingsd.conf"
xsettingsd -c "$OUT/xsettingsd.conf" >"$OUT/xsettingsd.log" 2>&1 &
DESKTOP_PIDS+=($!)
check "xsettingsd owns the settings selection" desktop_wait 50 grep -q 'Created window' "$OUT/xsettingsd.log"
xdotool mousemove 5 5
desktop_wait 30 no_tip
icon_centre
xdotool mousemove "$CX" "$CY"
check "a tip shows as the pointer rests on the icon" desktop_wait 30 tip_window
check "the tip's text is in the font the settings manager names, DejaVu Serif 14" tip_in_font
shot tip-serif-14

[[ $FAILED -eq 0 ]]
