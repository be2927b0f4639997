#!/usr/bin/env bash
# End-to-end checks of the Linux program in a Wayland session: waybar's tray
# (a StatusNotifierItem host) on a headless sway, the program an XWayland
# client, driven with "swaymsg seat ... cursor" like a person with a mouse,
# judged from grim's screenshots, from the sound server's own volume and from
# XWayland's window tree.
#
#   tests/e2e/sway/run.sh [path/to/wendrel] [screenshot folder]
#
# sway will not run as root, so everything of the session runs as an
# unprivileged user of its own (wendrel-e2e, created when missing) with its
# own runtime folder: sway with XWayland, a session bus, waybar, a PulseAudio
# server with a null sink, and the program.  First a small item of our own
# (sni_probe.py) shows that the tray, the wheel and the menu work at all;
# then the program: its icon in the tray, a wheel notch over it steps the
# sink and shows the level window wholly on screen, the hot keys act only
# while an X window has the focus, and its menu (About, Help, Exit) ends it
# with Exit.
#
# Screenshots go to the folder (default: e2e-sway beside the binary's build
# folder).  Prints "N passed, N failed" last; exits non-zero on any failure,
# and 77 (skipped) when the machine cannot run it: not root and no sudo, or
# a tool missing (see scripts/deps.sh).  Starts and stops every service
# itself and gives up on its own after a few minutes.
set -u
umask 022  # what the test user runs from the session's folder must be readable to it
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin e2e-sway 240 "$@"
# shellcheck source=../lib/startup.sh
. "$E2E_LIB/startup.sh"
TEST_USER=wendrel-e2e
PY=/usr/bin/python3  # Debian's, with python3-dbus and python3-gi; not whatever python3 is first on PATH
e2e_program "${1:-}"

if [[ $(id -u) -eq 0 ]]; then
    SUDO=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
    SUDO=(sudo -n)
else
    skip "sway refuses to run as root, and this test needs root (or sudo without a password) to run it as a user of its own"
fi
for tool in sway swaymsg Xwayland waybar grim dbus-daemon pulseaudio pactl xwininfo xprop xdotool xkbcomp xmessage convert cc setpriv; do
    command -v "$tool" >/dev/null || skip "missing $tool (scripts/deps.sh all installs it)"
done
"$PY" -c 'import dbus, gi, Xlib' 2>/dev/null || skip "$PY lacks python3-dbus, python3-gi or python3-xlib"
[[ -f /usr/include/wayland-client.h ]] || skip "missing wayland-client.h (libwayland-dev)"

if ! id "$TEST_USER" >/dev/null 2>&1; then
    "${SUDO[@]}" useradd --system --user-group --no-create-home --home-dir /nonexistent \
        --shell /usr/sbin/nologin "$TEST_USER" || skip "cannot create the user $TEST_USER"
fi
TEST_UID=$(id -u "$TEST_USER")
TEST_GID=$(id -g "$TEST_USER")

# The session's folder: readable by the test user (its programs are copied
# here, out of a build tree the user may not reach), its runtime folder the
# user's own.
T="$(mktemp -d /tmp/wendrel-sway.XXXXXX)"
chmod 755 "$T"
RUN="$T/runtime"
mkdir -p "$RUN" "$T/home"
"${SUDO[@]}" chown "$TEST_UID:$TEST_GID" "$RUN" "$T/home"
chmod 700 "$RUN" 2>/dev/null || "${SUDO[@]}" chmod 700 "$RUN"
e2e_out e2e-sway "${2:-}"

PIDS=()
# as_user command...: runs it as the test user in the session's environment
# (what sway and its clients need to find each other).
user_env() {
    USER_CMD=(env -i PATH=/usr/bin:/bin HOME="$T/home" XDG_RUNTIME_DIR="$RUN" LANG=C.UTF-8
              DBUS_SESSION_BUS_ADDRESS="unix:path=$RUN/bus" PULSE_SERVER="unix:$RUN/pulse.sock"
              NO_AT_BRIDGE=1 GTK_A11Y=none ${WAYLAND_NAME:+WAYLAND_DISPLAY=$WAYLAND_NAME}
              ${SWAYSOCK:+SWAYSOCK=$SWAYSOCK} ${X_DISPLAY:+DISPLAY=$X_DISPLAY})
    if [[ ${#SUDO[@]} -eq 0 ]]; then
        USER_CMD=(setpriv --reuid="$TEST_UID" --regid="$TEST_GID" --clear-groups "${USER_CMD[@]}")
    else
        USER_CMD=("${SUDO[@]}" -u "$TEST_USER" "${USER_CMD[@]}")
    fi
}
as_user() { user_env; "${USER_CMD[@]}" "$@"; }
# start LOG command...: in the background, as the test user; its pid (that
# of the command itself as root, where setpriv becomes it; of sudo, which
# passes signals on, otherwise) joins PIDS for the clean-up.
start() {
    local log=$1; shift
    user_env
    "${USER_CMD[@]}" "$@" >>"$OUT/$log" 2>&1 7<&- &
    PIDS+=($!)
}
# Whether a process runs, whoever's it is.
running() { [[ -d /proc/$1 ]]; }
stopped() { ! running "$1"; }
stop_pid() {
    "${SUDO[@]}" kill "$1" 2>/dev/null
    desktop_wait 30 stopped "$1"
    "${SUDO[@]}" kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}
# The test user's processes of this session (another run may have a
# session of its own at the same time): those with its runtime folder.
leftovers() {
    local pid
    for pid in $(ps -u "$TEST_USER" -o pid= 2>/dev/null); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "XDG_RUNTIME_DIR=$RUN" && echo "$pid"
    done
}
end_session() {
    local i
    [[ -n "${SWAYSOCK:-}" ]] && as_user swaymsg exit >/dev/null 2>&1
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do stop_pid "${PIDS[i]}"; done
    # Whatever the session's bus or sway started on their own goes too.
    local pid
    for pid in $(leftovers); do stop_pid "$pid"; done
    "${SUDO[@]}" rm -rf "$T"
}
at_exit end_session

# --- the session
cp "$BIN" "$T/wendrel"
cp "$HERE/sni_probe.py" "$E2E_LIB/mapwatch.py" "$T/"
cc -O1 -Wall -o "$T/vinput" "$HERE/vinput.c" -lwayland-client || { bad "build the virtual input devices"; exit 1; }
cat >"$T/sway.conf" <<EOF
output * mode 1024x768 position 0 0
xwayland force
exec sh -c 'echo "\$WAYLAND_DISPLAY \$DISPLAY" >"\$XDG_RUNTIME_DIR/session.tmp" && mv "\$XDG_RUNTIME_DIR/session.tmp" "\$XDG_RUNTIME_DIR/session"'
EOF
cat >"$T/waybar.json" <<'EOF'
{ "layer": "top", "position": "bottom", "height": 30, "modules-right": ["tray"],
  "tray": { "icon-size": 22, "spacing": 8 } }
EOF
cat >"$T/waybar.css" <<'EOF'
* { font-family: "DejaVu Sans"; font-size: 12px; }
window#waybar { background: #c0c0c0; }
#tray { padding: 0 6px; }
EOF
chmod 644 "$T"/*.conf "$T"/*.json "$T"/*.css "$T"/*.py
BAR_Y=738  # the bar: the bottom 30 of 768 rows
BAR_HEX=C0C0C0
SCREEN_W=1024
SCREEN_H=768

# a bus that starts nothing on demand (no desktop portal, whatever is installed)
cp "$ROOT/scripts/session-bus.conf" "$T/bus.conf"
chmod 644 "$T/bus.conf"
start dbus.log dbus-daemon --config-file="$T/bus.conf" --nofork --nopidfile --address="unix:path=$RUN/bus"
desktop_wait 50 test -S "$RUN/bus" || { bad "start a session bus"; exit 1; }
start pulse.log pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n --use-pid-file=false \
    --load="module-null-sink sink_name=wendrel_null" \
    --load="module-native-protocol-unix socket=$RUN/pulse.sock auth-anonymous=1"
export PULSE_SERVER="unix:$RUN/pulse.sock"
check "a sound server the test user runs and the program can reach" desktop_wait 100 pactl info
start sway.log env WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$T/sway.conf"
if ! desktop_wait 150 test -s "$RUN/session"; then
    bad "start sway with XWayland"; tail -5 "$OUT/sway.log"; exit 1
fi
read -r WAYLAND_NAME X_DISPLAY <"$RUN/session"
SWAYSOCK="$(ls "$RUN"/sway-ipc.*.sock 2>/dev/null | head -1)"
# The program's start is seen on XWayland, by a watcher the test user runs.
export DISPLAY="$X_DISPLAY"
user_env
STARTUP_AS=("${USER_CMD[@]}") STARTUP_DIR="$RUN" STARTUP_SCRIPT="$T/mapwatch.py"
ok "sway runs headless as $TEST_USER (Wayland $WAYLAND_NAME, XWayland $X_DISPLAY)"
start vpointer.log "$T/vinput" pointer
check "the seat has a pointer (a virtual one)" desktop_wait 50 grep -q ready "$OUT/vpointer.log"
# and a keyboard with XWayland's own keymap, so that the keycodes the program
# grabs are the ones it gets; it types each line written to descriptor 7
mkfifo "$T/keys"
exec 7<>"$T/keys"
if as_user xkbcomp -xkb "$X_DISPLAY" "$T/home/keymap.xkb" 2>/dev/null; then
    user_env
    "${USER_CMD[@]}" "$T/vinput" keyboard "$T/home/keymap.xkb" <&7 >>"$OUT/vkeyboard.log" 2>&1 &
    PIDS+=($!)
    check "the seat has a keyboard (a virtual one)" desktop_wait 50 grep -q ready "$OUT/vkeyboard.log"
else
    bad "XWayland's keymap (xkbcomp)"
fi
typed() { [[ $(grep -c '^typed' "$OUT/vkeyboard.log") -ge $1 ]]; }
TYPED=0
type_keys() { # type_keys CODE...: true once the compositor has taken them
    echo "$*" >&7
    TYPED=$((TYPED + 1))
    desktop_wait 50 typed "$TYPED"
}
start waybar.log waybar -c "$T/waybar.json" -s "$T/waybar.css"
bar_shown() { grep -q 'Bar configured' "$OUT/waybar.log"; }
check "waybar shows its bar" desktop_wait 100 bar_shown

N=0
SHOT=""
shot() { N=$((N + 1)); SHOT="$OUT/$(printf '%02d' $N)-$1.png"; as_user grim - >"$SHOT"; }
cursor() { as_user swaymsg seat seat0 cursor "$@" >/dev/null; }
point() { cursor set "$1" "$2"; }
click() { cursor press "$1"; cursor release "$1"; }
# The items in the bar, from a screenshot with the pointer elsewhere: the
# box around everything that is not the bar's colour, as "x y w h".
tray_box() {
    point 500 300
    local f="$OUT/bar.png"
    as_user grim - >"$f" || return 1
    convert "$f" -crop "${SCREEN_W}x30+0+$BAR_Y" +repage -bordercolor "#$BAR_HEX" -border 1 -trim \
        -format '%w %h %X %Y' info: 2>/dev/null |
        awk -v y0=$BAR_Y '{x = $3 - 1; y = $4 - 1 + y0; if ($1 > 1 && $1 < 200) print x, y, $1, $2; else exit 1}'
}
icon_shown() { read -r IX IY IW IH < <(tray_box) && [[ $IW -ge 8 && $IH -ge 8 ]]; }
no_icon() { ! tray_box >/dev/null; }
# The open menu, measured with the pointer away from it (so that no entry is
# lit): the box of what differs from the screenshot $1, taken with the
# pointer at the same place before the menu opened, as "x y w h".
# Only the screen's lower half is compared: the menu opens from the bar at
# the bottom, and a level window that a hot key showed at the top may stay
# until the pointer moves over an X window, which XWayland alone sees.
menu_box() {
    local now="$OUT/now.png" w h
    as_user grim - >"$now" || return 1
    read -r w h < <(identify -format '%w %h\n' "$now")
    convert "$1" "$now" -crop "${w}x$((h - h / 2))+0+$((h / 2))" +repage -compose difference -composite \
        -threshold 1% -bordercolor black -border 1 -trim -format '%w %h %X %Y' info: 2>/dev/null |
        awk -v top=$((h / 2)) '{if ($1 > 40 && $2 > 20) print $3 - 1, $4 - 1 + top, $1, $2; else exit 1}'
}
# The bands of rows that hold text in the menu of screenshot $1 at box
# x y w h, one "top bottom" a line, in screen rows: runs of at least five
# rows with dark pixels, inside the menu's frame and rounded corners (a
# separator is light).
text_bands() {
    local png=$1 x=$2 y=$3 w=$4 h=$5
    convert "$png" -crop "$((w - 16))x$((h - 8))+$((x + 8))+$((y + 4))" +repage -colorspace gray -threshold 50% txt:- |
        awk -v y=$((y + 4)) -F'[,: ]+' '/^[0-9]/ && /#000000/ {dark[$2]++}
            function band() { if (last >= 0 && last - top >= 4) print y + top, y + last }
            END {last = -2; for (r = 0; r < 1000; r++) if (dark[r] > 0) {
                     if (r > last + 1) { band(); top = r }; last = r }
                 band() }'
}
# Where to point at the last entry: the middle of the last band of text.
last_entry() {
    local x=$2 w=$4 top bottom
    read -r top bottom < <(text_bands "$@" | tail -1) || return 1
    echo "$((x + w / 2)) $(((top + bottom) / 2))"
}
# open_menu X Y: a right click there with the pointer, then the pointer
# away; true once the menu shows, its box in MX MY MW MH.  A host may show a
# first menu before it has the entries (an empty strip): a person clicks
# elsewhere to close it and tries again, and so does this, once.
open_menu() {
    local try
    for try in 1 2; do
        point 500 300; as_user grim - >"$OUT/before-menu.png"
        point "$1" "$2"
        click button3
        point 500 300
        if desktop_wait 50 menu_box "$OUT/before-menu.png"; then
            read -r MX MY MW MH < <(menu_box "$OUT/before-menu.png")
            return 0
        fi
        click button1
    done
    return 1
}

# --- the harness on its own: a small item of ours in waybar's tray
start probe.log "$PY" "$T/sni_probe.py"
PROBE_PID=${PIDS[-1]}
check "waybar's tray shows a StatusNotifierItem (the harness works)" desktop_wait 100 icon_shown
shot probe
read -r PX PY_ PW PH < <(tray_box)
point $((PX + PW / 2)) $((PY_ + PH / 2))
cursor press button4
check "a wheel notch over it reaches the item" desktop_wait 50 grep -q '^scroll' "$OUT/probe.log" &&
    echo "      as $(grep -m1 '^scroll' "$OUT/probe.log") (waybar passes on GTK's smooth scroll: up negative)"
REF=""
if check "a right click on it shows its menu" open_menu $((PX + PW / 2)) $((PY_ + PH / 2)); then
    shot probe-menu
    REF="$OUT/reference-menu.png"
    convert "$SHOT" -crop "${MW}x${MH}+$MX+$MY" +repage "$REF"
    check "... of three entries" test "$(text_bands "$SHOT" "$MX" "$MY" "$MW" "$MH" | wc -l)" = 3
    read -r EX EY < <(last_entry "$SHOT" "$MX" "$MY" "$MW" "$MH")
    point "$EX" "$EY"; click button1
    check "a click on its last entry chooses Exit" desktop_wait 50 grep -q '^clicked Exit' "$OUT/probe.log"
fi
stop_pid "$PROBE_PID"
if ! check "the item leaves the tray when it ends" desktop_wait 50 no_icon; then
    echo "      the tray is not empty: the program's icon could not be told from what is left"
    exit 1
fi

# --- an XEmbed tray on XWayland too (trayer), as a session may have one: the
# pointer over the compositor's bar never reaches XWayland, so the program
# must show its item in waybar all the same
start trayer.log trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    --SetPartialStrut true --transparent false --tint 0xc0c0c0 --expand true
TRAYER_PID=${PIDS[-1]}
trayer_panel() { as_user xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}' | grep .; }
check "trayer holds an XEmbed tray on XWayland" desktop_wait 100 trayer_panel

# --- the program
pactl set-sink-volume @DEFAULT_SINK@ 32768
sink_right() { pactl get-sink-volume @DEFAULT_SINK@ | awk '{for (i = 1; i <= NF; i++) if ($i == "front-right:") print $(i + 1)}'; }
startup_mark
start wendrel.log "$T/wendrel"
WENDREL_PID=${PIDS[-1]}
check "the program starts: its level window is shown and hidden again" desktop_wait 200 started
if ! check "the program's icon shows in waybar's tray" desktop_wait 100 icon_shown; then
    grep -q . "$OUT/wendrel.log" && sed 's/^/      program: /' "$OUT/wendrel.log"
    echo "      the program offers no StatusNotifierItem that waybar takes (it docks only in an XEmbed tray)"
fi
docked_in_trayer() { as_user xwininfo -id "$(trayer_panel)" -tree 2>/dev/null | grep -q '"Wendrel tray icon"'; }
check "... as its item, not docked in trayer's tray on XWayland" eval '! docked_in_trayer'
# (sway gives trayer's window the focus, which the hot-key checks below want
# no X window to have at first)
stop_pid "$TRAYER_PID"
shot icon
wayland_lines() { grep -c 'Wayland session' "$OUT/wendrel.log"; }
wayland_said() { [[ $(wayland_lines) -ge 1 ]]; }
desktop_wait 50 wayland_said  # once the bus has said that no portal is there
check "it says once on standard error that the hot keys reach only X windows here" test "$(wayland_lines)" = 1

if icon_shown; then
    # one notch up over the icon: the level window on screen, and one step
    point $((IX + IW / 2)) $((IY + IH / 2))
    as_user grim - >"$OUT/before-wheel.png"
    cursor press button4
    level_window() { # the viewable 26 x 163 window XWayland has, as "x y"
        local id
        for id in $(as_user xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
            as_user xwininfo -id "$id" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                /Width:/ {w=$2} /Height:/ {h=$2} /IsViewable/ {v=1} END {if (v && w == 26 && h == 163) {print x, y; ok=1} exit !ok}' &&
                return 0
        done
        return 1
    }
    if check "a wheel notch over the icon shows the level window" desktop_wait 30 level_window; then
        read -r LX LY < <(level_window)
        on_screen() { [[ $LX -ge 0 && $LY -ge 0 && $((LX + 26)) -le $SCREEN_W && $((LY + 163)) -le $SCREEN_H ]]; }
        check "... wholly on screen (at $LX $LY)" on_screen
        # what the screen shows there is the window, once the compositor has
        # drawn a frame with it: most of its pixels changed
        changed() {
            as_user grim - >"$OUT/wheel.png" || return 1
            changed=$(convert "$OUT/before-wheel.png" "$OUT/wheel.png" -compose difference -composite -crop "26x163+$LX+$LY" +repage \
                -threshold 1% -format '%[fx:int(mean * 100)]' info:)
            [[ "${changed:-0}" -ge 50 ]]
        }
        changed=0
        desktop_wait 30 changed
        shot wheel
        check "... and drawn there ($changed % of its pixels changed)" test "${changed:-0}" -ge 50
    fi
    step_done() { [[ "$(sink_right)" == 34079 ]]; }  # 32768 + 1310 as words, as the server stores it
    check "a wheel notch up raises the sink by one step" desktop_wait 50 step_done ||
        echo "      sink at $(sink_right), expected 34079"
    point 500 300

    # the hot keys act only while an X window has the keyboard focus: Alt +
    # keypad plus once with no window focused, then once with an X window
    # focused; one step in all (a first press that acted would make two)
    hot_key() { type_keys 56 78; }  # KEY_LEFTALT, KEY_KPPLUS
    pactl set-sink-volume @DEFAULT_SINK@ 32768
    if hot_key; then
        start xmessage.log xmessage -name wendrel-focus "an X window with the focus"
        XMESSAGE_PID=${PIDS[-1]}
        x_focused() { # XWayland's own input focus is on that X window
            local id; id=$(as_user xdotool getwindowfocus 2>/dev/null) || return 1
            as_user xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"wendrel-focus"'
        }
        desktop_wait 50 x_focused
        shot x-focus
        hot_key
        check "Alt + keypad plus acts while an X window has the focus, and not while none has" desktop_wait 50 step_done ||
            echo "      sink at $(sink_right), expected 34079"
        stop_pid "$XMESSAGE_PID"
    else
        bad "press keys with a virtual keyboard"
    fi

    # the menu: About, Help and Exit, as the reference item's menu looks
    if check "a right click on the icon shows a menu" open_menu $((IX + IW / 2)) $((IY + IH / 2)); then
        shot menu
        check "... of three entries" test "$(text_bands "$SHOT" "$MX" "$MY" "$MW" "$MH" | wc -l)" = 3
        if [[ -n "$REF" ]]; then
            # inside the rounded corners, which show what lies behind them
            convert "$SHOT" -crop "${MW}x${MH}+$MX+$MY" +repage "$OUT/program-menu.png"
            inner() { convert "$1" -shave 8x8 +repage "$2"; }
            inner "$REF" "$OUT/reference-inner.png"; inner "$OUT/program-menu.png" "$OUT/program-inner.png"
            differ=$(compare -metric AE "$OUT/reference-inner.png" "$OUT/program-inner.png" null: 2>&1)
            check "... About, Help, a separator and Exit, drawn as the same menu of ours is ($differ pixels differ)" \
                test "${differ%% *}" = 0
        fi
        read -r EX EY < <(last_entry "$SHOT" "$MX" "$MY" "$MW" "$MH")
        point "$EX" "$EY"; click button1
        gone() { ! running "$WENDREL_PID"; }
        if check "a click on Exit ends the program" desktop_wait 50 gone; then
            wait "$WENDREL_PID"; rc=$?
            check "... with exit code 0 (was $rc)" test "$rc" = 0
        fi
        check "... and its icon leaves the tray" desktop_wait 50 no_icon
        shot exited
    fi
fi

echo "screenshots: $OUT"
