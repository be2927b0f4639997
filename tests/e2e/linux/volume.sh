# shellcheck shell=bash
# End-to-end checks of the volume against a real sound server: every step
# starts from the level the sink has now, whoever set it, on whichever sink is
# the default, above 100 %, across a restart of the server, and with a program
# that started before its server.
#
# Sourced by run.sh once its own checks are done and its program has ended
# (or alone, with --sound pipewire); uses the harness library that run.sh
# sourced (tests/e2e/lib) and the desktop it started, whichever sound server
# that has.  It starts a
# program of its own (in WENDREL_PID, so run.sh's clean-up ends it too) and
# ends it before it returns.
#
# A step after a change made elsewhere must not race the program hearing of
# that change, so before each such step the level window is brought up by
# hovering and the check waits until its bar shows the new level.

# Every channel volume of a sink, in pulse units, in its channel order.
volume_of() {
    pactl get-sink-volume "$1" |
        awk 'NR == 1 {for (i = 2; i <= NF; i++) if ($i ~ /^[a-z-]+:$/) printf "%s%s", (n++ ? " " : ""), $(i + 1); print ""}'
}
volume_at() { [[ "$(volume_of "$1")" == "$2" ]]; }
volume_is() { # volume_is SINK "V..." : the sink's channels reach exactly these within 5 s
    desktop_wait 50 volume_at "$1" "$2" && return 0
    echo "      $1 at $(volume_of "$1"), expected $2"
    return 1
}
# The word that the sink's volume reads as (both channels alike).
word_of() { to_word "$(volume_of "$1" | awk '{print $1}')"; }
pulse_pair() { echo "$(to_pulse "$1") $(to_pulse "$2")"; }

# --- a program started before the sound server: once the server is there,
# steps go on from the sink's level, never from the program's empty copy
desktop_stop_pulse
xdotool mousemove 200 200
check "without a sound server the program starts and docks" start_docked "$OUT/wendrel-volume.log"
xdotool key alt+KP_Add
# The hover is handled after the key: the program took the step and lives on.
check "a step with no sound server is lost, and the program runs on" hover
away
desktop_start_pulse
pactl set-sink-volume wendrel_null 60%
W=$(word_of wendrel_null)
xdotool key alt+KP_Add
check "started before the server: once it is there, the level window shows the sink's level" \
    shows_level "$(both "$W")" late-server
check "the step made before any level was known wrote nothing" volume_is wendrel_null "$(pulse_pair "$W" "$W")"
xdotool key alt+KP_Add
check "the next step goes on from the sink's level" volume_is wendrel_null "$(pulse_pair $((W + 1310)) $((W + 1310)))"

# --- the level window follows a change made elsewhere while it is shown,
# and the next step starts from that change
hover
pactl set-sink-volume wendrel_null 20%
W=$(word_of wendrel_null)
check "the shown level window follows a level set elsewhere" desktop_wait 50 bar_shows "$(lit_for "$W")"
shot level-from-outside
away
xdotool key alt+KP_Add
W=$((W + 1310))
check "set to 20 % elsewhere, Alt + keypad plus gives 20 % + one step" volume_is wendrel_null "$(pulse_pair "$W" "$W")"
# A server too busy to answer (stopped here, so that no answer can come
# between the presses): each press goes on from the one before it.
kill -STOP "$DESKTOP_PULSE_PID"
xdotool key --repeat 12 --delay 20 alt+KP_Add
W=$((W + 12 * 1310))
check "presses the server has not answered yet each count: the level window shows all twelve" \
    shows_level "$(both "$W")" busy-server
kill -CONT "$DESKTOP_PULSE_PID"
check "once the server answers, the sink is twelve steps up" volume_is wendrel_null "$(pulse_pair "$W" "$W")"
W_NULL=$W

# --- another sink becomes the default: the next step starts from its level
# and goes to it
pactl load-module module-null-sink sink_name=wendrel_second >/dev/null
pactl set-sink-volume wendrel_second 30%
pactl set-default-sink wendrel_second
W=$(word_of wendrel_second)
check "a new default sink: the level window shows its level" shows_level "$(both "$W")" second-sink
xdotool key alt+KP_Add
check "a step after the switch goes on from the new sink's level" \
    volume_is wendrel_second "$(pulse_pair $((W + 1310)) $((W + 1310)))"
check "the sink that was the default keeps its level" volume_is wendrel_null "$(pulse_pair "$W_NULL" "$W_NULL")"

# --- a default sink without a left/right pair takes the right channel
pactl load-module module-null-sink sink_name=wendrel_mono channels=1 channel_map=mono >/dev/null
pactl set-sink-volume wendrel_mono 1000
pactl set-default-sink wendrel_mono
W=$(word_of wendrel_mono)
check "a mono default sink: the level window shows its level" shows_level "$(both "$W")" mono-sink
xdotool key alt+KP_Add
check "a mono default sink steps from its own level" volume_is wendrel_mono "$(to_pulse $((W + 1310)))"
pactl set-default-sink wendrel_null
check "back on the stereo sink: the level window shows its level" shows_level "$(both "$W_NULL")" back-to-stereo
xdotool key alt+KP_Subtract
check "back on the stereo sink, steps reach it again" \
    volume_is wendrel_null "$(pulse_pair $((W_NULL - 1310)) $((W_NULL - 1310)))"

# --- the default sink goes away (a headset unplugged): the server falls back
# to another sink, and the next step goes to that one, from its level
headset=$(pactl load-module module-null-sink sink_name=wendrel_headset)
pactl set-sink-volume wendrel_headset 25%
pactl set-default-sink wendrel_headset
W=$(word_of wendrel_headset)
check "a headset's sink as the default: the level window shows its level" shows_level "$(both "$W")" headset
pactl unload-module "$headset"
fell_back() { [[ "$(pactl get-default-sink)" != wendrel_headset ]]; }
desktop_wait 50 fell_back
FALLBACK=$(pactl get-default-sink)
W=$(word_of "$FALLBACK")
check "unplugged: the level window shows the level of the sink the server fell back to ($FALLBACK)" \
    shows_level "$(both "$W")" unplugged
xdotool key alt+KP_Add
# every channel one step up (the fallback may be the mono sink)
stepped=$(volume_of "$FALLBACK" | awk -v p="$(to_pulse $((W + 1310)))" '{for (i = 1; i <= NF; i++) printf "%s%s", (i > 1 ? " " : ""), p; print ""}')
check "... and the next step goes on from its level" volume_is "$FALLBACK" "$stepped"
pactl set-default-sink wendrel_null

# --- above 100 %: a step up leaves the sink alone, a step down goes from 100 %
pactl set-sink-volume wendrel_null 150%
LOUD="$(volume_of wendrel_null)"
check "a sink at 150 % shows a full bar" shows_level "$(both 65535)" above-full
xdotool key alt+KP_Add
check "a step up at 150 % leaves it at 150 %" volume_is wendrel_null "$LOUD"
xdotool key alt+KP_Subtract
check "a step down from 150 % gives 100 % - one step" volume_is wendrel_null "$(pulse_pair 64225 64225)"
# One channel above full: had the step up written anything, the right
# channel would have gone up before the step down took it back.
pactl set-sink-volume wendrel_null 150% 40%
R=$(to_word "$(volume_of wendrel_null | awk '{print $2}')")
check "left at 150 %, right at 40 %: the bar shows the right channel" shows_level $(( 65535 | (R << 16) )) left-above-full
xdotool key alt+KP_Add
xdotool key alt+KP_Subtract
check "left above 100 %: a step up writes nothing, a step down steps both from the word" \
    volume_is wendrel_null "$(pulse_pair 64225 $((R - 1310)))"

# --- the sound server restarts between two steps
pactl set-sink-volume wendrel_null 70%
W=$(word_of wendrel_null)
check "at 70 %: the level window shows it" shows_level "$(both "$W")" before-restart
xdotool key alt+KP_Add
W=$((W + 1310))
check "a step before the restart" volume_is wendrel_null "$(pulse_pair "$W" "$W")"
desktop_stop_pulse
desktop_start_pulse
xdotool key alt+KP_Add
W=$((W + 1310))
check "the first step after the restart finds the server and goes on from the program's level" \
    volume_is wendrel_null "$(pulse_pair "$W" "$W")"
pactl set-sink-volume wendrel_null 10%
W=$(word_of wendrel_null)
check "after the restart the level is followed again" shows_level "$(both "$W")" after-restart
xdotool key alt+KP_Add
check "and steps go on from it" volume_is wendrel_null "$(pulse_pair $((W + 1310)) $((W + 1310)))"

# --- the mute switch: a middle click on the icon turns it, a switch turned
# elsewhere reaches the shown bar, and a wheel notch up turns it off
mute_at() { [[ "$(pactl get-sink-mute "$1")" == "Mute: $2" ]]; }
mute_is() { # mute_is SINK yes|no : within 5 s
    desktop_wait 50 mute_at "$1" "$2" && return 0
    echo "      $1: $(pactl get-sink-mute "$1"), expected $2"
    return 1
}
middle_click() { icon_centre && xdotool mousemove "$CX" "$CY" click 2; }
pactl set-sink-mute wendrel_null 0
pactl set-sink-volume wendrel_null 46%
W=$(word_of wendrel_null)
check "at 46 %, not muted: the level window shows it" shows_level "$(both "$W")" before-mute
middle_click
check "a middle click on the icon mutes the sink (pactl get-sink-mute)" mute_is wendrel_null yes
check "... and leaves its level alone" volume_is wendrel_null "$(pulse_pair "$W" "$W")"
away
middle_click
check "a second middle click unmutes it" mute_is wendrel_null no
away
pactl set-sink-mute wendrel_null 1
check "muted elsewhere (pactl set-sink-mute): the bar is grey and shows the level" \
    shows_level "$(both "$W")" muted-from-outside muted
hover
pactl set-sink-mute wendrel_null 0
check "unmuted elsewhere while the window shows: the bar follows" desktop_wait 50 bar_shows "$(lit_for "$W")"
away
pactl set-sink-mute wendrel_null 1
hover
xdotool click 4
check "a wheel notch up over the icon while muted unmutes" mute_is wendrel_null no
check "... and steps up" volume_is wendrel_null "$(pulse_pair $((W + 1310)) $((W + 1310)))"
away

# --- the icon shows the switch: muted elsewhere its picture changes, and the
# first picture comes back when it is unmuted
icon_picture() { # icon_picture FILE : the icon's slot as the screen shows it
    local ix iy iw ih
    read -r ix iy iw ih < <(geometry "$(icon_window)") || return 1
    import -window root -crop "${iw}x${ih}+${ix}+${iy}" +repage "$1"
}
icon_differs_from() { icon_picture "$OUT/icon-now.png" && ! compare -metric AE "$1" "$OUT/icon-now.png" null: 2>/dev/null; }
icon_same_as() { icon_picture "$OUT/icon-now.png" && compare -metric AE "$1" "$OUT/icon-now.png" null: 2>/dev/null; }
# The icon is drawn anew when the program hears of the switch, and its bar
# shows what it heard.
check "unmuted by the wheel: the program's bar shows the level, not grey" \
    shows_level "$(both $((W + 1310)))" unmuted-by-wheel
icon_picture "$OUT/icon-unmuted.png"
pactl set-sink-mute wendrel_null 1
check "muted elsewhere: the icon's picture changes" desktop_wait 50 icon_differs_from "$OUT/icon-unmuted.png"
cp "$OUT/icon-now.png" "$OUT/icon-muted.png"
xdotool key alt+KP_Subtract
# Once the step has reached the sink and the program's bar shows it, still
# grey, the icon has had every reason to change.
check "a step down while muted reaches the sink" volume_is wendrel_null "$(pulse_pair "$W" "$W")"
check "... and the bar shows it, grey" shows_level "$(both "$W")" stepped-while-muted muted
check "a step down while muted leaves the muted picture" icon_same_as "$OUT/icon-muted.png"
pactl set-sink-mute wendrel_null 0
check "unmuted elsewhere: the first picture again" desktop_wait 50 icon_same_as "$OUT/icon-unmuted.png"

# --- the icon shows the level's band: both waves from 50 %, the inner one
# alone from 1 % to 49 %, none at 0 %; a step inside a band leaves its
# pixels as they were.  Wave pixels are the waves' own blue (#6070F4), told
# apart by their distance from the waves' centre, (8.6, 8) of the picture's
# 16-unit grid: the inner wave's within 4.8 units.
icon_waves() { # "inner outer": the docked icon's wave pixels
    icon_picture "$OUT/icon-now.png" || return 1
    convert "$OUT/icon-now.png" txt:- | awk -F'[,: ]+' '
        NR == 1 {split($0, a, /[ ,]+/); w = a[5]; h = a[6]; s = w < h ? w : h; x0 = int((w - s) / 2); y0 = int((h - s) / 2)}
        /#6070F4/ {gx = ($1 - x0 + 0.5) * 16 / s; gy = ($2 - y0 + 0.5) * 16 / s
                   if (gx < 9) next; if (sqrt((gx - 8.6) ^ 2 + (gy - 8) ^ 2) < 4.8) i++; else o++}
        END {print i + 0, o + 0}'
}
waves_are() { # waves_are INNER OUTER: 1 where that wave shows, 0 where it does not
    local i o; read -r i o < <(icon_waves) || return 1
    [[ "$((i > 0)) $((o > 0))" == "$1 $2" ]] || { echo "      wave pixels: inner $i, outer $o"; return 1; }
}
pactl set-sink-volume wendrel_null 60%
check "at 60 % the icon shows both waves" desktop_wait 50 waves_are 1 1
icon_picture "$OUT/icon-60.png"
W=$(word_of wendrel_null)
xdotool key alt+KP_Subtract
# Once the step has reached the sink and the bar shows it, the icon has
# had every reason to change.
check "a step inside the band (58 %) reaches the sink" volume_is wendrel_null "$(pulse_pair $((W - 1310)) $((W - 1310)))"
check "... and the bar shows it" shows_level "$(both $((W - 1310)))" stepped-in-band
check "... and leaves the icon's pixels as they were" icon_same_as "$OUT/icon-60.png"
pactl set-sink-volume wendrel_null 49%
check "at 49 % the outer wave goes" desktop_wait 50 waves_are 1 0
pactl set-sink-volume wendrel_null 50%
check "at 50 % it is back" desktop_wait 50 waves_are 1 1
pactl set-sink-volume wendrel_null 0
check "at 0 % no wave shows" desktop_wait 50 waves_are 0 0
xdotool key alt+KP_Add
check "a step up from 0 % brings the inner wave" desktop_wait 50 waves_are 1 0

# --- idle: no timer and no polling, with the subscription in place
switches() { cat /proc/"$WENDREL_PID"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s + 0}'; }
# Two seconds in which nothing may wake the program: the time is the test.
quiet_for_2s() { local a; a=$(switches); sleep 2; kill -0 "$WENDREL_PID" && [[ "$(switches)" == "$a" ]]; }
# The last steps' echoes may still be on their way: up to five tries.
check "idle, the program does not wake up (2 s without a context switch)" desktop_wait 5 quiet_for_2s

kill "$WENDREL_PID" 2>/dev/null
wait "$WENDREL_PID" 2>/dev/null
WENDREL_PID=""
