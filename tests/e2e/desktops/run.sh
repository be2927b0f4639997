#!/usr/bin/env bash
# End-to-end checks of the Linux program in the panels people run, each from
# Debian's own packages and each in a session of its own: Xfce's panel (its
# systray plugin), MATE's panel (its notification area), LXQt's panel (its
# default layout), Plasma's shell on X11 with KWin, xembedsniproxy and
# kded5, tint2, and GNOME Shell headless with the AppIndicator extension.
# On each the program is used by mouse and keys as a person uses it, and
# judged from screenshots, from the sound server's own volume and from the X
# server's window tree:
#   - its icon shows in the panel, docked in the XEmbed tray where that tray
#     passes the pointer to its icons, else as a status-notifier item;
#   - docked: the pointer resting on the icon shows the level window at its
#     place, a held left button steps up; as an item: the desktop's click
#     shows the level window;
#   - three wheel notches over the icon move the sink three steps, and back;
#     on GNOME so does a smooth scroll of small steps (X servers without a
#     real device have no way to send one);
#   - a middle click mutes, a second unmutes, and the icon is then the
#     picture it was, with nothing of the red cross left;
#   - the menu (a double-click, or the panel's own menu for an item) offers
#     About, Help and Exit; About opens the box (with the program's icon for
#     task bars), OK closes it; Escape or a click elsewhere closes a menu of
#     ours; Help hands the help pages to xdg-open;
#   - Alt + keypad plus steps (on GNOME's Wayland session while an X window
#     has the focus);
#   - the panel stops and starts again (GNOME: its extension turned off and
#     on) and the icon comes back; Exit chosen by mouse ends the program.
#
#   tests/e2e/desktops/run.sh [--desktop NAME] [path/to/wendrel] [screenshot folder]
#
# NAME is one of xfce, mate, lxqt, plasma, tint2, gnome (each by default, one
# after the other).  Screenshots of every step go to NAME/ in the folder
# (default: e2e-desktops beside the binary's build folder).  Prints each
# desktop's time and "N passed, N failed" last; exits non-zero on any
# failure, 77 (skipped) when a panel or tool is missing (scripts/deps.sh
# desktops installs them).  Each desktop has a time limit of its own.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
ALL=(xfce mate lxqt plasma tint2 gnome)
ARGS=("$@")  # as given, for the run again under a time limit
ONLY=""
if [[ "${1:-}" == --desktop ]]; then
    ONLY=${2:-}
    shift 2
    case " ${ALL[*]} " in *" $ONLY "*) ;; *) echo "desktops: no desktop $ONLY (one of ${ALL[*]})" >&2; exit 2 ;; esac
fi
PY=/usr/bin/python3  # Debian's, with python3-dbus; not whatever python3 is first on PATH

# --- the driver: each desktop in a run of its own, with its own time limit
if [[ -z "$ONLY" ]]; then
    e2e_begin desktops $((${#ALL[@]} * 420 + 60)) "${ARGS[@]}"
    e2e_program "${1:-}"
    need "scripts/deps.sh desktops installs it" Xvfb xfce4-panel xfwm4 mate-panel marco lxqt-panel openbox plasmashell \
        kwin_x11 kded5 xembedsniproxy tint2 gnome-shell dbus-daemon pulseaudio pactl xdotool xwininfo xprop xmessage \
        convert compare gsettings cc
    [[ -d /usr/share/gnome-shell/extensions/ubuntu-appindicators@ubuntu.com ]] ||
        skip "missing gnome-shell-extension-appindicator (scripts/deps.sh desktops installs it)"
    "$PY" -c 'import dbus, Xlib' 2>/dev/null || skip "$PY lacks python3-dbus or python3-xlib"
    e2e_out e2e-desktops "${2:-}"
    times=""
    for name in "${ALL[@]}"; do
        echo
        echo "--- $name"
        start=$EPOCHREALTIME
        WENDREL_E2E_LIMITED="$0" timeout -k 10 420 "$0" --desktop "$name" "$BIN" "$OUT" | tee "$OUT/$name.out"
        rc=${PIPESTATUS[0]}
        read -r p f < <(awk '/^[0-9]+ passed, [0-9]+ failed$/ {print $1, $3}' "$OUT/$name.out" | tail -1)
        if [[ -z "${p:-}" ]]; then
            bad "$name: the run ended early (exit $rc)"
        else
            PASSED=$((PASSED + p)) FAILED=$((FAILED + f))
        fi
        times+=" $name $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.0f", b - a}') s,"
    done
    echo
    echo "time per desktop:${times%,}"
    echo "screenshots: $OUT"
    exit
fi

# --- one desktop
e2e_begin "desktops-$ONLY" 420 "${ARGS[@]}"
e2e_program "${1:-}"
e2e_out "e2e-desktops/$ONLY" "${2:+$2/$ONLY}"
# shellcheck source=../lib/x11.sh
. "$E2E_LIB/x11.sh"
# shellcheck source=session.sh
. "$HERE/session.sh"
# shellcheck source=look.sh
. "$HERE/look.sh"
at_exit session_stop

# What each desktop is: how its icon should show and why, where its panel
# lies, and how its panel passes a person's clicks on an item (button and
# number of clicks) to show the level window and to open the menu.
declare -A EXPECT=([xfce]=docked [mate]=docked [lxqt]=item [plasma]=item [tint2]=docked [gnome]=item)
declare -A WHY=(
    [xfce]="its GTK tray passes the pointer to docked icons"
    [mate]="its GTK tray passes the pointer to docked icons"
    [lxqt]="its XEmbed tray shows a copy of docked icons that the pointer never reaches"
    [plasma]="its XEmbed tray is xembedsniproxy, which makes items of docked icons"
    [tint2]="its tray passes the pointer to docked icons"
    [gnome]="the extension's XEmbed tray passes only clicks, and Xwayland never sees the pointer over the shell")
declare -A EDGES=([xfce]=top [mate]=top [lxqt]=bottom [plasma]=bottom [tint2]=bottom [gnome]=top)
declare -A ACTIVATE=([lxqt]="1 1" [plasma]="1 1" [gnome]="1 2")
declare -A OPEN_MENU=([lxqt]="3 1" [plasma]="3 1" [gnome]="1 1")
EDGE=${EDGES[$ONLY]}

SEL="$OUT/selection"
cc -O1 -Wall -o "$SEL" "$HERE/selection.c" -lX11 || { bad "build the selection probe"; exit 1; }

# A stand-in for the desktop's xdg-open: it records what Help hands it.
HELP="$(dirname "$(dirname "$BIN")")/share/wendrel/help/index.html"
export XDG_OPEN_LOG="$OUT/xdg-open.log"
mkdir -p "$OUT/bin"
printf '%s\n' '#!/bin/sh' 'printf "%s %s\n" "$#" "$*" >>"$XDG_OPEN_LOG"' >"$OUT/bin/xdg-open"
chmod +x "$OUT/bin/xdg-open"
export PATH="$OUT/bin:$PATH"

# How long a check waits for what a person's action brings about, and for a
# panel or the program to start, in tenths of a second: long enough for a
# loaded machine, spent in full only where the check fails.
WAIT=50
SLOW=300
sink_reaches() { # sink_reaches WORD: both channels come to that word
    local want; want="$(to_pulse "$1")"
    desktop_wait $WAIT eval '[[ "$(sink)" == "$want $want" ]]' && return 0
    echo "      sink at $(sink), expected $want $want"
    return 1
}
# A numbered screenshot, as the library's, but taken as this desktop takes one.
shot() { N=$((N + 1)); SHOT="$OUT/$(printf '%02d' $N)-$1.png"; look "$SHOT"; }
mute_is() { [[ "$(pactl get-sink-mute @DEFAULT_SINK@)" == "Mute: $1" ]]; }
sink_word() { local l r; read -r l r < <(sink); to_word "$r"; }
steps_from() { echo $(( ($(sink_word) - $1) / 1310 )); }
rose_by() { [[ $(steps_from "$1") -ge $2 ]]; }
our_item() { "$PY" "$HERE/remote.py" items 2>/dev/null | grep -q "^org.kde.StatusNotifierItem-$WENDREL_PID-"; }
# How the icon shows now: docked, item, both or none.
mode_now() {
    local d=0 i=0
    any_icon_docked && d=1
    our_item && i=1
    case $d$i in 10) echo docked ;; 01) echo item ;; 11) echo "docked and an item" ;; *) echo none ;; esac
}

start_session() {
    local t0=$EPOCHREALTIME
    session_start "$ONLY" || { bad "a session of its own for $ONLY"; exit 1; }
    if ! host_start "$ONLY"; then
        bad "$ONLY's panel starts"
        tail -5 "$OUT"/*.log 2>/dev/null | sed 's/^/      /'
        exit 1
    fi
    ok "$ONLY's panel is up ($(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.1f", b - a}') s)"
    read -r SCREEN_W SCREEN_H < <(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
    if [[ $EDGE == top ]]; then PANEL_Y=0; else PANEL_Y=$((SCREEN_H - 48)); fi
    PANEL_H=48
    # where the pointer rests when it is away, and clicks "elsewhere": left
    # of the middle of the screen, where no menu opens
    AWAY_X=$((SCREEN_W / 5)) AWAY_Y=$((SCREEN_H / 2))
}
point_away() { point "$AWAY_X" "$AWAY_Y"; desktop_wait $WAIT level_hidden; }

# --- the session, and the program in it
start_session
pactl set-sink-volume @DEFAULT_SINK@ 32768
pactl set-sink-mute @DEFAULT_SINK@ 0
W0=$(to_word 32768)
point "$AWAY_X" "$AWAY_Y"
# The panel as it is before the program starts: drawn (more than a colour
# or two in its rows), and the same in three looks running.
SAME=0
panel_settled() {
    look "$OUT/before.png" || return 1
    local colours same=0
    colours=$(convert "$OUT/before.png" -crop "${SCREEN_W}x$PANEL_H+0+$PANEL_Y" +repage -unique-colors -format '%w' info:)
    [[ -f "$OUT/last.png" && $colours -gt 2 ]] &&
        [[ $(differing "$OUT/last.png" "$OUT/before.png" 1 "$PANEL_Y" $((SCREEN_W - 2)) "$PANEL_H") == 0 ]] && same=1
    cp "$OUT/before.png" "$OUT/last.png"
    if [[ $same == 1 ]]; then SAME=$((SAME + 1)); else SAME=0; fi
    [[ $SAME -ge 2 ]]
}
desktop_wait $SLOW panel_settled || echo "      (the panel was still changing)"
shot panel
check "the program starts" start_program
if ! check "the icon shows in the panel" desktop_wait $SLOW icon_settled; then
    shot no-icon
    sed 's/^/      program: /' "$OUT/wendrel.log"
    exit 1
fi
shot icon
echo "      at $IX $IY, $IW x $IH"
# Nothing else of the program shows: the screen outside the panel is as it
# was before the program started.
rest_unchanged() {
    local rows=$((SCREEN_H - PANEL_H)) top=0 changed
    [[ $EDGE == top ]] && top=$PANEL_H
    changed=$(differing "$OUT/before.png" "$SHOT" 1 $((top + 1)) $((SCREEN_W - 2)) $((rows - 2)))
    [[ $changed == 0 ]] || { echo "      $changed pixels changed"; return 1; }
}
check "... and nothing else of the program shows on screen" rest_unchanged
mode_is() { MODE=$(mode_now); [[ $MODE == "$1" ]]; }
check "... $([[ ${EXPECT[$ONLY]} == docked ]] && echo "docked in the XEmbed tray" || echo "as a status-notifier item"): ${WHY[$ONLY]}" \
    desktop_wait $WAIT mode_is "${EXPECT[$ONLY]}" || echo "      it is $MODE"

# --- the level window: docked, the pointer resting on the icon shows it;
# as an item, the desktop's click on it
if [[ $MODE == docked ]]; then
    point "$CX" "$CY"
    HOVERS=0
    if check "the pointer resting on the icon shows the level window" desktop_wait $WAIT level_shown; then
        HOVERS=1
        shot hover
        ex=$((CX - 16)) ey=$((CY - 163 - 15))
        [[ $ey -lt 0 || $EDGE == top ]] && ey=$((CY + 15))
        [[ $((ex + 26)) -gt $SCREEN_W ]] && ex=$((SCREEN_W - 26))
        [[ $ex -lt 0 ]] && ex=0
        check "... at its place by the pointer ($ex $ey)" test "$LX $LY" = "$ex $ey" || echo "      at $LX $LY"
    fi
    press 1
    desktop_wait $WAIT rose_by "$W0" 3
    release 1
    sink_settles
    UP=$(steps_from "$W0")
    check "a held left button on the icon steps up ($UP steps)" test "$UP" -ge 3
    point_away
    pactl set-sink-volume @DEFAULT_SINK@ 32768
    sink_settles
elif [[ $MODE == item ]]; then
    point "$CX" "$CY"
    read -r b n <<<"${ACTIVATE[$ONLY]}"
    click "$b" "$n"
    level_on_screen() { level_shown && [[ $LX -ge 0 && $LY -ge 0 && $((LX + 26)) -le $SCREEN_W && $((LY + 163)) -le $SCREEN_H ]]; }
    if check "the desktop's $([[ $n == 2 ]] && echo double-click || echo click) on the icon shows the level window, wholly on screen" \
        desktop_wait $WAIT level_on_screen; then
        shot activate
        echo "      at $LX $LY"
    fi
    point_away
fi

# --- the wheel over the icon: three notches up, three down
point "$CX" "$CY"
wheel 3
check "three wheel notches up over the icon raise the sink three steps" sink_reaches $((W0 + 3 * 1310))
shot wheel
wheel -3
check "three notches down take it back" sink_reaches "$W0"
if [[ $INPUT == gnome ]]; then
    # a touchpad's stream: tenths of a notch, which the extension floors
    gnome_input "smooth -1 30"
    check "a smooth scroll up of 30 tenths of a notch raises the sink three steps" sink_reaches $((W0 + 3 * 1310))
    gnome_input "smooth 1 30"
    check "the same scroll down takes it back" sink_reaches "$W0"
else
    echo "      (no smooth scroll here: an X server with no real device has none to send)"
fi
point_away
pactl set-sink-volume @DEFAULT_SINK@ 32768
sink_settles

# --- mute: a middle click, and a second; the picture as it was before
look "$OUT/playing.png"
point "$CX" "$CY"
click 2
check "a middle click on the icon mutes the sink" desktop_wait $WAIT mute_is yes
point_away
muted_shows() { look "$OUT/now.png" && [[ $(reds "$OUT/now.png" "$IX" "$IY" "$IW" "$IH") -gt 0 ]]; }
check "... and the icon shows the red cross" desktop_wait $WAIT muted_shows
shot muted
point "$CX" "$CY"
click 2
check "a second middle click unmutes it" desktop_wait $WAIT mute_is no
point_away
unmuted_shows() { look "$OUT/now.png" && [[ $(reds "$OUT/now.png" "$IX" "$IY" "$IW" "$IH") -eq 0 ]]; }
desktop_wait $WAIT unmuted_shows
shot unmuted
RED=$(reds "$SHOT" "$IX" "$IY" "$IW" "$IH")
DIFF=$(differing "$OUT/playing.png" "$SHOT" "$IX" "$IY" "$IW" "$IH")
check "... and the icon is the playing picture again: no red left ($RED px), as before the mute ($DIFF px differ)" \
    test "$RED" = 0 -a "$DIFF" = 0

# --- the menu: ours (a double-click on a docked icon), or the panel's own
# for an item.  open_menu: true once it shows; entries with ENTRY_About,
# ENTRY_Help, ENTRY_Exit ("x y" to point at), OURS=1 for our own.
open_menu() {
    OURS=0
    local b=1 n=2 try
    [[ $MODE == item ]] && read -r b n <<<"${OPEN_MENU[$ONLY]}"
    for try in 1 2; do
        point "$CX" "$CY"
        # (as a person does, once resting the pointer there shows the level)
        [[ $MODE == docked && ${HOVERS:-0} == 1 ]] && desktop_wait $WAIT level_shown
        look "$OUT/before-menu.png"
        click "$b" "$n"
        if desktop_wait $WAIT our_menu; then
            OURS=1
            point "$AWAY_X" "$AWAY_Y"
            shot menu
            read -r ENTRY_About < <(menu_item_at About)
            read -r ENTRY_Help < <(menu_item_at Help)
            read -r ENTRY_Exit < <(menu_item_at Exit)
            BANDS=$(text_bands "$SHOT" "$MX" "$MY" "$MW" "$MH" | wc -l)
            return 0
        fi
        # a panel's menu: the pointer out of its way, then a look
        point "$CX" "$([[ $EDGE == top ]] && echo $((SCREEN_H - 10)) || echo 10)"
        # (once it has the same box in two looks running: a window manager
        # may fade or slide it in)
        MBOX=""
        if desktop_wait $WAIT host_menu_settled; then
            read -r MX MY MW MH <<<"$MBOX"
            N=$((N + 1)); SHOT="$OUT/$(printf '%02d' $N)-menu.png"
            cp "$OUT/menu-now.png" "$SHOT"
            mapfile -t bands < <(text_bands "$SHOT" "$MX" "$MY" "$MW" "$MH")
            BANDS=${#bands[@]}
            [[ $BANDS -ge 1 ]] || return 1
            local x=$((MX + MW / 2)) t b2
            read -r t b2 <<<"${bands[0]}"; ENTRY_About="$x $(((t + b2) / 2))"
            read -r t b2 <<<"${bands[1]:-${bands[0]}}"; ENTRY_Help="$x $(((t + b2) / 2))"
            read -r t b2 <<<"${bands[-1]}"; ENTRY_Exit="$x $(((t + b2) / 2))"
            return 0
        fi
        escape
    done
    return 1
}
host_menu_settled() {
    local last=$MBOX
    MBOX=$(host_menu_box "$OUT/before-menu.png") && [[ "$MBOX" == "$last" ]]
}
menu_item_at() { # our own menu's entries: 3 px of frame, three of equal height, a 7 px separator
    local ih=$(( (MH - 13) / 3 ))
    case "$1" in
    About) echo "$((MX + MW / 2)) $((MY + 3 + ih / 2))" ;;
    Help) echo "$((MX + MW / 2)) $((MY + 3 + ih + ih / 2))" ;;
    Exit) echo "$((MX + MW / 2)) $((MY + 3 + 2 * ih + 7 + ih / 2))" ;;
    esac
}
# A menu of ours that missed its end holds the pointer and keyboard: an
# Escape straight to the X server ends it, so that the checks that follow
# still say something.
unstick() {
    our_menu && { xdotool key Escape; desktop_wait $WAIT no_menu_of_ours; }
    about_shown && { xdotool key Escape; desktop_wait $WAIT no_about; }
    return 0
}
choose() { # choose ENTRY: the pointer on it, a left click
    local x y; read -r x y <<<"$1"
    point "$x" "$y"
    click 1
}
menu_gone() { if [[ $OURS == 1 ]]; then no_menu_of_ours; else ! host_menu_box "$OUT/before-menu.png" >/dev/null; fi; }
WHAT_MENU=$([[ $MODE == docked ]] && echo "a double-click on the icon" || echo "the panel's click for the menu")

if check "$WHAT_MENU opens a menu" open_menu; then
    [[ $OURS == 1 ]] && echo "      our own, at $MX $MY" || echo "      the panel's, at $MX $MY"
    check "... of three entries: About, Help and Exit" test "$BANDS" = 3 || echo "      $BANDS bands of text"
    if [[ $OURS == 0 ]]; then
        escape
        desktop_wait $WAIT menu_gone
    else
        point "$AWAY_X" "$AWAY_Y"
        escape
        check "Escape closes our menu" desktop_wait $WAIT no_menu_of_ours
        unstick
        if check "the menu opens again" open_menu; then
            point "$AWAY_X" "$AWAY_Y"
            click 1
            check "a click elsewhere closes our menu" desktop_wait $WAIT no_menu_of_ours
            unstick
        fi
    fi
    # About, by mouse; OK closes the box
    if check "the menu opens again" open_menu; then
        choose "$ENTRY_About"
        if check "About, chosen by mouse, opens the About box" desktop_wait $WAIT about_shown; then
            shot about
            SIZES=$(about_icon_sizes)
            check "... which carries the program's icon for task bars, at 16, 32 and 48 px" test "$SIZES" = "16 32 48" ||
                echo "      _NET_WM_ICON: ${SIZES:-none}"
            read -r ax ay aw ah < <(geometry "$(about_window)")
            point $((ax + aw / 2)) $((ay + ah - 26))
            click 1
            check "a click on OK closes it" desktop_wait $WAIT no_about
        fi
        unstick
    fi
    # Help hands the help pages to xdg-open
    if check "the menu opens again" open_menu; then
        choose "$ENTRY_Help"
        help_opened() { [[ "$(cat "$XDG_OPEN_LOG" 2>/dev/null)" == "1 $HELP" ]]; }
        check "Help hands xdg-open the help pages" desktop_wait $WAIT help_opened ||
            echo "      xdg-open got: $(cat "$XDG_OPEN_LOG" 2>/dev/null)"
        unstick
    fi
fi
point_away

# --- the hot key: on GNOME's Wayland session only while an X window has
# the focus
pactl set-sink-volume @DEFAULT_SINK@ 32768
sink_settles
if [[ $INPUT == gnome ]]; then
    xmessage -name wendrel-focus "an X window with the focus" >>"$OUT/xmessage.log" 2>&1 &
    FOCUS_PID=$!
    x_focused() {
        local id; id=$(xdotool getwindowfocus 2>/dev/null) || return 1
        xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"wendrel-focus"'
    }
    check "an X window has the focus" desktop_wait $WAIT x_focused
    hot_key
    check "Alt + keypad plus, while it has, steps up" sink_reaches $((W0 + 1310))
    desktop_kill "$FOCUS_PID"
else
    hot_key
    check "Alt + keypad plus steps up" sink_reaches $((W0 + 1310))
fi

# --- the panel stops and starts again: the icon comes back
if [[ $ONLY == gnome ]]; then WHAT_RESTART="the AppIndicator extension turned off and on"; else WHAT_RESTART="the panel stopped and started again"; fi
host_stop "$ONLY"
check "with $WHAT_RESTART, the icon leaves the panel" desktop_wait $WAIT icon_gone
IX=""
if host_start "$ONLY" && desktop_wait $SLOW icon_settled; then
    ok "... and comes back"
    shot back
    check "... $([[ ${EXPECT[$ONLY]} == docked ]] && echo docked || echo "as an item") again" desktop_wait $WAIT mode_is "${EXPECT[$ONLY]}" ||
        echo "      it is $MODE"
else
    bad "... and comes back"
    shot not-back
fi

# --- Exit, by mouse
if open_menu; then
    choose "$ENTRY_Exit"
    if check "Exit, chosen by mouse, ends the program" desktop_wait $WAIT gone; then
        wait "$WENDREL_PID"; RC=$?
        check "... with exit code 0 (was $RC)" test "$RC" = 0
        WENDREL_PID=""
        check "... and its icon leaves the panel" desktop_wait $WAIT icon_gone
        shot exited
    fi
    unstick
else
    bad "a menu to choose Exit from"
fi

echo "screenshots: $OUT"
[[ $FAILED -eq 0 ]]
