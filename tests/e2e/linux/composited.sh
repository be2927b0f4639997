# shellcheck shell=bash
# The icon in a tray that composites it, sourced by run.sh with trayer
# running and the icon docked there.  Our own small tray (argbtray.c) offers
# a 32-bit visual and shows icons as the GTK 3 trays do: a socket with no
# background, composited over the panel.  The icon must come in that visual,
# and after a mute and an unmute show nothing of the cross (#DC2020) nor of
# the patch the tray drew there before it docked (#FF00FF), its clear pixels
# the tray's own #C0C0C0.  Back in trayer, which offers no visual, the icon
# docks in the screen's again.

icon_depth() { xwininfo -id "$(icon_window)" 2>/dev/null | awk '/Depth:/ {print $2}'; }
docked_in() { icon_docked && [[ "$(icon_depth)" == "$1" ]]; }
sink_muted() { [[ "$(pactl get-sink-mute @DEFAULT_SINK@)" == "Mute: $1" ]]; }
# The colours of the icon's slot in a fresh screenshot, one pixel a line
# as "x,y RRGGBB", into $OUT/composited-now.txt.
read_icon() {
    local ix iy iw ih
    read -r ix iy iw ih < <(geometry "$(icon_window)") || return 1
    ICON_W=$iw ICON_H=$ih
    # import's own text output is not the screen's colours: a picture first
    import -window root "$OUT/composited-now.png" || return 1
    convert "$OUT/composited-now.png" -crop "${iw}x${ih}+${ix}+${iy}" +repage txt:- |
        awk -F'[: #]+' 'NR > 1 {print $1, substr($0, index($0, "#") + 1, 6)}' >"$OUT/composited-now.txt"
}
icon_has() { grep -c " $1\$" "$OUT/composited-now.txt"; }
cross_shows() { read_icon && [[ $(icon_has DC2020) -gt 0 ]]; }
# Nothing of the cross or of the patch, and the corners (clear in every
# picture of the icon) the panel's colour.
icon_clean() {
    read_icon || return 1
    local cross patch corners
    cross=$(icon_has DC2020) patch=$(icon_has FF00FF)
    corners=$(grep -cE "^(0|$((ICON_W - 1))),(0|$((ICON_H - 1))) C0C0C0\$" "$OUT/composited-now.txt")
    [[ $cross -eq 0 && $patch -eq 0 && $corners -eq 4 ]] && return 0
    CLEAN_SAID="$cross of the cross, $patch of the patch, $corners of 4 corners the panel's"
    return 1
}

desktop_kill "$DESKTOP_TRAY_PID"
"$OUT/argbtray" >>"$OUT/argbtray.log" 2>&1 &
ARGB_TRAY_PID=$!
DESKTOP_PIDS+=("$ARGB_TRAY_PID")
check "a tray that offers a 32-bit visual gets the icon in it" desktop_wait 50 docked_in 32
icon_centre
xdotool mousemove "$CX" "$CY" click 2
check "in it, a middle click mutes and the icon shows the cross" \
    eval 'desktop_wait 50 sink_muted yes && desktop_wait 30 cross_shows'
shot composited-muted
xdotool click 2
CLEAN_SAID=""
if desktop_wait 50 sink_muted no && desktop_wait 30 icon_clean; then
    ok "a second one unmutes, and nothing of the cross or of the tray's earlier drawing is left"
else
    bad "a second one unmutes, and nothing of the cross or of the tray's earlier drawing is left"
    echo "      ${CLEAN_SAID:-still muted}"
fi
shot composited-unmuted
away 200 200
desktop_kill "$ARGB_TRAY_PID"
desktop_start_tray
check "back in trayer, which offers no visual, the icon docks in the screen's" desktop_wait 50 docked_in 24
icon_centre
