# Helpers of the Linux end-to-end tests, sourced by them: the sound
# server's level, and our windows as the X server's tree shows them.
# Needs pactl, xdotool and xwininfo; DISPLAY and PULSE_SERVER set.

# The tally: every check passes or fails, and the run ends with the count
# and with the program and the desktop stopped.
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

# The sound server, the icon, the level window and the menu as X and the
# server show them.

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
# The level window's size: 26 x 163 at 1x; a test on a scaled desktop sets
# LEVEL_SIZE to "w h" and, at whole-number scales, LEVEL_K to the factor.
level_window() { # the viewable level window, as "id x y"
    local id x y w h
    for id in $(other_viewable); do
        read -r x y w h < <(geometry "$id")
        [[ "$w $h" == "${LEVEL_SIZE:-26 163}" ]] && { echo "$id $x $y"; return 0; }
    done
    return 1
}
no_level_window() { ! level_window >/dev/null; }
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
# Where to point at a menu entry: "x y" in About, Help or Exit.  The
# entries are as tall as the desktop's font makes them: About and Help share
# the rows above the separator's line (#D7D7D7, across most of the menu),
# Exit the rows below it, each with a frame at the menu's edge.
menu_item() {
    local id x y w h line; read -r id x y w h < <(menu_window) || return 1
    import -window root -crop "${w}x${h}+${x}+${y}" +repage -depth 8 "ppm:$DESKTOP_TMP/menu.ppm" || return 1
    line="$("$(dirname "${BASH_SOURCE[0]}")/textpixels.py" line D7D7D7 <"$DESKTOP_TMP/menu.ppm")" || return 1
    case "$1" in
    About) echo "$((x + w / 2)) $((y + line / 4))" ;;
    Help) echo "$((x + w / 2)) $((y + line * 3 / 4))" ;;
    Exit) echo "$((x + w / 2)) $((y + line + (h - line) / 2))" ;;
    esac
}

# The level window or the menu at exactly that place.
level_at() { local id x y; read -r id x y < <(level_window) && [[ "$x" == "$1" && "$y" == "$2" ]]; }
menu_at() { local id x y w h; read -r id x y w h < <(menu_window) && [[ "$x" == "$1" && "$y" == "$2" ]]; }
