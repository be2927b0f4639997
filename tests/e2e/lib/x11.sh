# shellcheck shell=bash
# The Linux program on an X desktop, as the harnesses drive and read it:
# the sound server's level, the icon, the level window, its lit segments,
# the menu and the About box, found in the X server's tree and in
# screenshots, and input made with xdotool as a person makes it.  Sourced
# after harness.sh; needs pactl, xdotool, xwininfo and ImageMagick, DISPLAY
# and PULSE_SERVER set.
# shellcheck source=startup.sh
. "$E2E_LIB/startup.sh"

WENDREL_PID=""
# The program ends with the run, whatever happens.
at_exit '[[ -n "$WENDREL_PID" ]] && kill -9 "$WENDREL_PID" 2>/dev/null'

# start_program [LOG]: the program (BIN), until it has started (see
# startup.sh); its output appended to LOG (default $OUT/wendrel.log).
# Variables set before it (PULSE_SERVER=... start_program) are its own.
start_program() { launch "${1:-$OUT/wendrel.log}" "$BIN"; }
# The same, and its icon docked in the tray; its centre in CX CY.
start_docked() { start_program "$@" && desktop_wait 100 icon_docked && icon_centre; }
gone() { ! kill -0 "$WENDREL_PID" 2>/dev/null; }
# A screenshot of the whole screen, numbered in the order taken, into SHOT.
N=0
SHOT=""
shot() { N=$((N + 1)); SHOT="$OUT/$(printf '%02d' $N)-$1.png"; import -window root "$SHOT"; }
stop_program() { # ends it, asked nicely first
    [[ -n "$WENDREL_PID" ]] && desktop_kill "$WENDREL_PID"
    WENDREL_PID=""
}

# --- the sound server

# The sink's front-left and front-right volumes, as "L R" in pulse units.
sink() {
    pactl get-sink-volume @DEFAULT_SINK@ |
        awk '{for (i = 1; i <= NF; i++) { if ($i == "front-left:") l = $(i+1); if ($i == "front-right:") r = $(i+1) }} END {print l, r}'
}
# The word value v as the sound server stores it: v * 65536 / 65535, rounded.
to_pulse() { echo $(( ($1 * 65536 + 32767) / 65535 )); }
to_word() { echo $(( ($1 * 65535 + 32768) / 65536 )); }
sink_at() { [[ "$(sink)" == "$1" ]]; }
sink_is() { # sink_is word: both channels at that word, within 2 s
    local want; want="$(to_pulse "$1")"
    desktop_wait 20 sink_at "$want $want" && return 0
    echo "      sink at $(sink), expected $want $want"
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

# --- the icon

# The docked icon's window, by the name it keeps whatever its tip says.
icon_window() { xdotool search --name '^Wendrel tray icon$' 2>/dev/null | head -1; }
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

# --- the level window

# Its size: 26 x 163 at 1x; a test on a scaled desktop sets LEVEL_SIZE to
# "w h" and, at whole-number scales, LEVEL_K to the factor.
level_window() { # the viewable level window, as "id x y"
    local id x y w h
    for id in $(other_viewable); do
        read -r x y w h < <(geometry "$id")
        [[ "$w $h" == "${LEVEL_SIZE:-26 163}" ]] && { echo "$id $x $y"; return 0; }
    done
    return 1
}
no_level_window() { ! level_window >/dev/null; }
level_at() { local id x y; read -r id x y < <(level_window) && [[ "$x" == "$1" && "$y" == "$2" ]]; }
# The pointer off the icon, to x y (default 200 200), until the level window
# is gone: the hover timer has had its last tick, so nothing but what a
# test does next can wake the program.
away() {
    xdotool mousemove "${1:-200}" "${2:-200}"
    desktop_wait 30 no_level_window
}
# The pointer from off the icon onto its centre, where the tray host has it
# now (it may still be laying out a freshly docked icon: then again, a few
# times), until the level window shows: the pointer in CX CY, the window's
# place in LX LY.
hover() {
    local try
    for try in 1 2 3 4 5; do
        away
        icon_centre || continue
        xdotool mousemove "$CX" "$CY"
        desktop_wait 30 level_window || continue
        read -r _ LX LY < <(level_window)
        return 0
    done
    return 1
}
# Lit segments of the level window's bar for a right channel, by the bar's
# rule: the percentage rounded, then 33 segments to 100 %, rounded to
# nearest with ties to even.
lit_for() {
    awk -v r="$1" 'BEGIN {
        p = int(r * 100 / 65535 + 0.5); n = 33 * p; q = int(n / 100); rem = n % 100
        if (rem > 50 || (rem == 50 && q % 2 == 1)) q++
        print q }'
}
# Lit segments in a fresh screenshot of the shown level window: segment i
# (1 at the top, 33 at the bottom) lies on window row 26 + 4i, columns 2-23,
# each length times LEVEL_K on a scaled desktop; lit is full red or full
# green, dimmed is half.  A muted bar is grey, lit #A0A0A0 and unlit
# #505050, and reads as "muted N".
lit_now() {
    local x y k=${LEVEL_K:-1}
    read -r _ x y < <(level_window) || return 1
    import -window root "$OUT/bar.png" || return 1
    convert "$OUT/bar.png" -crop "1x$((163 * k))+$((x + 12 * k))+$y" +repage txt:- |
        awk -F'[,: ]+' -v k="$k" '/^0,/ {row = $2 / k; if (row == int(row) && (row - 26) % 4 == 0 && row >= 30 && row <= 158) {
                                   if ($0 ~ /#FF0000|#00FF00/) lit++; else if ($0 ~ /#A0A0A0/) { lit++; grey++ }
                                   else if ($0 ~ /#505050/) grey++; else if ($0 !~ /#7F0000|#007F00/) odd++; n++ } }
                        END {print (odd || (grey && grey != n) ? "unreadable" : (grey ? "muted " : "") lit + 0)}'
}
bar_shows() { [[ "$(lit_now)" == "$1" ]]; }
# Hovered, the bar comes to show the right channel of the word ("muted N"
# with a third argument): the program has heard of the level.  A screenshot
# NAME when given; the pointer leaves again.
shows_level() { # shows_level WORD [NAME] [muted]
    local want rc; want="${3:+muted }$(lit_for $(( $1 >> 16 )))"
    hover
    desktop_wait 50 bar_shows "$want"; rc=$?
    [[ -n "${2:-}" ]] && shot "$2"
    [[ $rc == 0 ]] || echo "      the bar shows $(lit_now) lit segments, expected $want (word $1)"
    away
    return $rc
}
both() { echo $(( $1 | ($1 << 16) )); }  # a word with both channels alike

# --- the menu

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
menu_at() { local id x y w h; read -r id x y w h < <(menu_window) && [[ "$x" == "$1" && "$y" == "$2" ]]; }
# Where to point at a menu entry: "x y" in About, Help or Exit.  The
# entries are as tall as the desktop's font makes them: About and Help share
# the rows above the separator's line (#D7D7D7, across most of the menu),
# Exit the rows below it, each with a frame at the menu's edge.
menu_item() {
    local id x y w h line; read -r id x y w h < <(menu_window) || return 1
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 "ppm:$DESKTOP_TMP/menu.ppm" || return 1
    line="$("$E2E_LIB/textpixels.py" line D7D7D7 <"$DESKTOP_TMP/menu.ppm")" || return 1
    case "$1" in
    About) echo "$((x + w / 2)) $((y + line / 4))" ;;
    Help) echo "$((x + w / 2)) $((y + line * 3 / 4))" ;;
    Exit) echo "$((x + w / 2)) $((y + line + (h - line) / 2))" ;;
    esac
}
# A length at the scale Q (in quarters, 4 when unset), rounded half up, as
# the program rounds.
at_scale() { echo $((($1 * ${Q:-4} + 2) / 4)); }
# Clicks of a button where the pointer is, each press and release in one
# write to the X server (clicks.py): clicks [BUTTON [COUNT [GAP_MS]]].
clicks() { /usr/bin/python3 "$E2E_LIB/clicks.py" "${1:-1}" "${2:-1}" "${3:-80}"; }
# The pointer on the icon until the level window shows (hover), then a
# double-click there; true once the menu is open, its place and size in
# MX0 MY0 MW MH.  A click is never a hold: it steps nothing.
open_menu() {
    hover || return 1
    clicks 1 2 80
    desktop_wait 50 menu_window || return 1
    read -r _ MX0 MY0 MW MH < <(menu_window)
}

# --- the About box

about_window() { xdotool search --onlyvisible --name '^About$' 2>/dev/null | head -1; }
about_shown() { [[ -n "$(about_window)" ]]; }
no_about() { ! about_shown; }
about_focused() { local id; id="$(about_window)"; [[ -n "$id" && "$(xdotool getwindowfocus 2>/dev/null)" == "$id" ]]; }
# About chosen from the open menu with the mouse: the pointer onto the entry
# (leaving the icon, so that the level window goes), a click; true once the
# menu has closed and the box shows, its size in AW AH.
choose_about() {
    local x y
    read -r x y < <(menu_item About) || return 1
    away "$x" "$y"
    xdotool click 1
    desktop_wait 30 no_menu || { echo "      the menu stays after a click on About"; return 1; }
    desktop_wait 50 about_shown || { echo "      no About box after a click on About"; return 1; }
    read -r _ _ AW AH < <(geometry "$(about_window)")
}
# A click on the About box's OK button, 26 px above its bottom edge (at the
# scale); true once the box has gone.
click_ok() {
    local x y w h; read -r x y w h < <(geometry "$(about_window)") || return 1
    xdotool mousemove $((x + w / 2)) $((y + h - $(at_scale 26))) click 1
    desktop_wait 50 no_about
}
