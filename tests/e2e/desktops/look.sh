# shellcheck shell=bash
# What a person sees, read from screenshots and from the X server's window
# tree, for the desktop checks (sourced by run.sh after session.sh).  A
# panel draws an item's icon itself, from the pictures the program hands
# it, so the icon is found where it shows: the bluish pixels of its
# loudspeaker that were not there before the program started.

# The icon in screenshot $2, in the panel's rows (PANEL_Y, PANEL_H), as
# "x y w h": what is bluish there (blue above red and green by 0.3,
# above 0.6; the colour fringes of a clock's text are greener) and was not
# in screenshot $1.
icon_box() {
    local strip="${SCREEN_W}x$PANEL_H+0+$PANEL_Y"
    convert \( "$1" "$2" -crop "$strip" +repage -compose difference -composite \
                -separate -evaluate-sequence add -threshold 10% \) \
            \( "$2" -crop "$strip" +repage -color-matrix '-1 0 1  0 -1 1  0 0 1' \
                -channel R -threshold 30% -channel G -threshold 30% -channel B -threshold 60% +channel \
                -separate -evaluate-sequence min \) \
            -compose multiply -composite -compose over -bordercolor black -border 1 -trim \
            -format '%w %h %X %Y' info: 2>/dev/null |
        awk -v top="$PANEL_Y" '$1 >= 6 && $2 >= 6 && $1 <= 64 && $2 <= 64 {print $3 - 1, $4 - 1 + top, $1, $2; ok = 1} END {exit !ok}'
}
# Looks until the icon shows; its box in IX IY IW IH and its middle in CX CY.
icon_shown() {
    look "$OUT/now.png" || return 1
    read -r IX IY IW IH < <(icon_box "$OUT/before.png" "$OUT/now.png") || return 1
    CX=$((IX + IW / 2)); CY=$((IY + IH / 2))
}
# ... and stays where it shows: a panel that has just started may still
# be laying out its plugins.
icon_settled() {
    local last="${IX:-} ${IY:-} ${IW:-} ${IH:-}"
    icon_shown && [[ "$IX $IY $IW $IH" == "$last" ]]
}
icon_gone() { look "$OUT/now.png" && ! icon_box "$OUT/before.png" "$OUT/now.png" >/dev/null; }

# Pixels of screenshot $1 in the box x y w h (one pixel around the icon's
# box, which a host may blur) that are the cross's red, whatever a panel
# did to its shade.
reds() {
    convert "$1" -crop "$(($4 + 2))x$(($5 + 2))+$(($2 - 1))+$(($3 - 1))" +repage \
        -fx '(r > 0.55 && g < 0.35 && b < 0.35) ? 1 : 0' -format '%[fx:round(mean * w * h)]' info:
}
# How many pixels of the box x y w h differ between screenshots $1 and $2.
differing() {
    local box="$(($5 + 2))x$(($6 + 2))+$(($3 - 1))+$(($4 - 1))"
    convert "$1" -crop "$box" +repage "$OUT/a.png" && convert "$2" -crop "$box" +repage "$OUT/b.png" &&
        compare -metric AE "$OUT/a.png" "$OUT/b.png" null: 2>&1 | awk '{print $1}'
}

# A menu the panel draws, found as what changed between screenshot $1 and a
# fresh one, beyond the icon's rows (and the clock's), in the half of the
# screen the panel is in and within 400 px of the icon: "x y w h".
host_menu_box() {
    local now="$OUT/menu-now.png" y0 y1 x0 x1
    look "$now" || return 1
    if [[ $EDGE == top ]]; then y0=$((IY + IH + 2)); y1=$((SCREEN_H / 2)); else y0=$((SCREEN_H / 2)); y1=$((IY - 2)); fi
    x0=$((CX - 400)); [[ $x0 -lt 0 ]] && x0=0
    x1=$((CX + 400)); [[ $x1 -gt $SCREEN_W ]] && x1=$SCREEN_W
    convert "$1" "$now" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -compose difference -composite \
        -threshold 2% -compose over -bordercolor black -border 1 -trim -format '%w %h %X %Y' info: 2>/dev/null |
        awk -v x0="$x0" -v y0="$y0" '$1 > 40 && $2 > 30 {print $3 - 1 + x0, $4 - 1 + y0, $1, $2; ok = 1} END {exit !ok}'
}
# The bands of rows that hold text in the box x y w h of screenshot $1, one
# "top bottom" a line, in screen rows: runs of at least five rows with
# pixels far from the menu's own background (its commonest shade), inside
# its frame, shadow and rounded corners.  A separator is a thin line.
text_bands() {
    local png=$1 x=$2 y=$3 w=$4 h=$5 m=10
    convert "$png" -crop "$((w - 2 * m))x$((h - 2 * m))+$((x + m))+$((y + m))" +repage -alpha off -colorspace gray -depth 8 txt:- |
        awk -v y=$((y + m)) -F'[,: ()]+' '/^[0-9]/ {v[NR] = $3; row[NR] = $2; count[$3]++}
            function band() { if (last >= 0 && last - top >= 4) print y + top, y + last }
            END {for (s in count) if (count[s] > best) {best = count[s]; bg = s}
                 for (i in v) if (v[i] - bg > 80 || bg - v[i] > 80) ink[row[i]]++
                 last = -2; for (r = 0; r < 2000; r++) if (ink[r] > 0) {
                     if (r > last + 1) { band(); top = r }; last = r }
                 band() }'
}

# Docked: an icon window of ours, viewable, in a window other than the root
# (a new tray may get a new icon window while the last one is still there).
any_icon_docked() {
    local id root parent
    root=$(xwininfo -root | awk '/Window id:/ {print $4}')
    for id in $(xdotool search --name '^Wendrel tray icon$' 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || continue
        parent=$(xwininfo -id "$id" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}')
        [[ -n "$parent" && "$parent" != "$root" ]] && return 0
    done
    return 1
}
# Our own windows, as X shows them: every window of the program's class.
ours() { xdotool search --all --onlyvisible --class '^Wendrel$' 2>/dev/null; }
level_shown() { read -r _ LX LY < <(level_window); }  # its place into LX LY
level_hidden() { ! level_shown; }
our_menu() { # our own menu, open: "x y w h" into MX MY MW MH
    local id
    for id in $(ours); do
        xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes' || continue
        read -r MX MY MW MH < <(geometry "$id")
        [[ $MW -ge 100 && $MH -ge 73 ]] && return 0
    done
    return 1
}
no_menu_of_ours() { ! our_menu; }
# The sizes of the pictures in the About box's _NET_WM_ICON, smallest first,
# as "16 32 48".
about_icon_sizes() {
    local id; id=$(about_window)
    [[ -n "$id" ]] || return 1
    xprop -id "$id" -notype 32c _NET_WM_ICON 2>/dev/null |
        tr ',=' '\n\n' | awk 'NR > 1 {v[n++] = $1 + 0}
            END {i = 0; while (i + 1 < n && v[i] > 0) { print v[i]; i += 2 + v[i] * v[i + 1] }}' | sort -n | paste -sd ' '
}
