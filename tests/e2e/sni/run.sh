#!/usr/bin/env bash
# The Linux program's status-notifier item, tested at the D-Bus level: a
# session bus of our own (dbus-daemon), a small watcher (sni.py), Xvfb, a
# real sound server (PulseAudio with a null sink) and, when the test brings
# one, a real XEmbed tray (trayer) or a tray of its own that names itself
# nowhere (namelesstray.c, built here), standing in for KDE Plasma's
# xembedsniproxy.  A host's calls are made as a panel makes them; the effects
# are read from the sound server, the X window tree and the watcher's own
# record.
#
#   tests/e2e/sni/run.sh [path/to/wendrel] [log folder]
#
# Prints "N passed, N failed" last; exits non-zero on any failure, 77 when
# the machine lacks what it needs.  Starts and stops every service itself and
# gives up on its own after a few minutes whatever happens.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin sni 300 "$@"
# Debian's python with its dbus and gi modules, whatever python comes first
# on PATH.
PY=/usr/bin/python3
SNI=("$PY" "$HERE/sni.py")
missing=""
[[ -x "$PY" ]] && "$PY" -c 'import dbus, dbus.mainloop.glib, gi.repository.GLib' 2>/dev/null || missing+=" python3-dbus/python3-gi"
for tool in dbus-daemon Xvfb trayer pulseaudio pactl xwininfo xdotool xprop cc; do
    command -v "$tool" >/dev/null || missing+=" $tool"
done
[[ -z "$missing" ]] || skip "missing:$missing (scripts/deps.sh all installs them)"
e2e_program "${1:-}"
e2e_out e2e-sni "${2:-}"
# shellcheck source=../lib/x11.sh
. "$E2E_LIB/x11.sh"

WATCHER_PID=""
TRAY_PID=""
NAMELESS_PID=""
WLOG=""
NLOG=""

# The nameless tray under the proxy's name (so that /proc/PID/comm reads
# it), under GNOME Shell's and lxqt-panel's, and under another; and a
# libXRes.so.1 without its calls.
mkdir -p "$OUT/noxres"
{ cc -O1 -o "$OUT/xembedsniproxy" "$HERE/namelesstray.c" -lX11 && cp "$OUT/xembedsniproxy" "$OUT/fauxtray" &&
    cp "$OUT/xembedsniproxy" "$OUT/gnome-shell" && cp "$OUT/xembedsniproxy" "$OUT/lxqt-panel" &&
    cc -shared -o "$OUT/noxres/libXRes.so.1" -x c /dev/null; } || { bad "build the nameless tray"; exit 1; }

at_exit desktop_stop
DESKTOP_TRAY=0 desktop_start 1024x768 || { bad "start Xvfb and PulseAudio"; exit 1; }
desktop_start_bus || { bad "start a session bus"; exit 1; }
unset WAYLAND_DISPLAY

# --- the pieces a test moves
start_watcher() { # start_watcher NAME [nohost]: a new watcher, recording into its own log
    WLOG="$OUT/watcher-$1.log"
    : >"$WLOG"
    "${SNI[@]}" watcher "$WLOG" ${2:+"$2"} 2>>"$OUT/watcher-errors.log" &
    WATCHER_PID=$!
    DESKTOP_PIDS+=($!)  # stopped with the desktop whatever happens
    desktop_wait 100 grep -q '^watcher' "$WLOG"
}
stop_watcher() { desktop_kill "$WATCHER_PID"; WATCHER_PID=""; }
start_tray() {
    desktop_start_tray && TRAY_PID=$DESKTOP_TRAY_PID
}
stop_tray() { desktop_kill "$TRAY_PID"; TRAY_PID=""; }
start_nameless() { # start_nameless NAME: the nameless tray under that name, recording into NAME.log
    NLOG="$OUT/$1.log"
    : >"$NLOG"
    "$OUT/$1" >>"$NLOG" 2>&1 &
    NAMELESS_PID=$!
    DESKTOP_PIDS+=($!)
    desktop_wait 100 grep -q '^ready' "$NLOG"
}
stop_nameless() { desktop_kill "$NAMELESS_PID"; NAMELESS_PID=""; }
# Every dock request sent to the nameless tray so far: a property set on its
# window comes to it after them, and it says "mark" then.
dock_requests() {
    local marks; marks="$(grep -c '^mark' "$NLOG")"
    xprop -id "$(awk '/^ready/ {print $2; exit}' "$NLOG")" -f _WENDREL_MARK 8s -set _WENDREL_MARK "$marks" || return 1
    desktop_wait 100 marks_above "$marks" || return 1
    grep -c '^dock' "$NLOG"
}
marks_above() { [[ "$(grep -c '^mark' "$NLOG")" -gt "$1" ]]; }
docked_in_nameless() { grep -q '^dock' "$NLOG" && icon_docked; }
maps() { grep -q "$1" "/proc/$WENDREL_PID/maps"; }
# One program at a time, whatever an earlier check left; true once it has
# started (a tray or an item may still be on their way).
start_program() {
    stop_program
    START_TIME=$EPOCHREALTIME
    launch "$OUT/wendrel.log" "$BIN"
}
ends() { # waits for the program to end; false if it runs on
    desktop_wait 50 gone || return 1
    wait "$WENDREL_PID" 2>/dev/null
    WENDREL_PID=""
}

# What the watcher knows: the items registered now, and how many times one
# registered since its start.
items() { "${SNI[@]}" items 2>/dev/null; }
registered() { [[ -n "$(items)" ]]; }
unregistered() { [[ -z "$(items)" ]]; }
registrations() { grep -c '^registered' "$WLOG"; }
registered_again() { [[ "$(registrations)" -gt "$1" ]] && registered; }

# The icon shown once only: as an item with no XEmbed icon mapped, or
# docked with no item registered.
only_item() { registered && ! icon_docked && [[ -z "$(icon_window_viewable)" ]]; }
only_docked() { icon_docked && unregistered; }
icon_window_viewable() {
    local id; id="$(icon_window)"
    [[ -n "$id" ]] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && echo "$id"
}

# --- with no XEmbed tray the icon is an item, registered with the watcher
check "a watcher runs" start_watcher first
xdotool mousemove 900 700
start_program
check "with no XEmbed tray the item registers with the watcher" desktop_wait 100 registered
REG_TIME=$(awk '/^registered/ {print $3; exit}' "$WLOG")
[[ -n "$REG_TIME" ]] && echo "      registered $(awk -v a="$START_TIME" -v b="$REG_TIME" 'BEGIN {printf "%.0f", (b - a) * 1000}') ms after start"
check "no XEmbed icon is shown beside the item" only_item
check "the item's properties: id, category, title, status, pixmaps at 16/22/24/32/48/64, tip, menu" "${SNI[@]}" props
check "malformed calls and unknown ids get D-Bus errors, and the item lives on" "${SNI[@]}" abuse

# --- Scroll steps a real sink by 1310 a notch, whichever way the host counts
pactl set-sink-volume @DEFAULT_SINK@ 32768
W0=$(to_word 32768)
scroll() { "${SNI[@]}" scroll "$@"; }
check "the item learns the level" sink_settles
scroll -1
check "a notch counted as -1 (GTK's way: down positive) steps the volume up by 1310" sink_is $((W0 + 1310))
check "the level window shows on a scroll" desktop_wait 30 level_window
scroll -2
check "a notch that reads -2 (waybar's rounding of 1.5) is one step too" sink_is $((W0 + 2 * 1310))
scroll 1
check "a notch counted as 1 steps it down" sink_is $((W0 + 1310))
scroll 3 horizontal
check "a horizontal scroll changes nothing" sink_is $((W0 + 1310))
scroll 120
check "a notch counted as 120 (Qt's way: up positive) steps the volume up by 1310" sink_is $((W0 + 2 * 1310))
scroll -240
check "two notches counted as -240 step it down twice" sink_is $((W0))
scroll 60
sink_settles
check "half a notch steps nothing" sink_is $((W0))
scroll 60
check "the other half completes the notch: one step" sink_is $((W0 + 1310))
check "the level window hides after the last scroll" desktop_wait 50 no_level_window
# Changed from outside meanwhile: the next scroll goes on from the new level.
pactl set-sink-volume @DEFAULT_SINK@ 19661
W1=$(to_word 19661)
sink_settles
scroll -120
check "a scroll after an outside change steps from the new level" sink_is $((W1 - 1310))

# --- SecondaryActivate (a host's middle click) turns the sink's mute switch,
# and the tooltip follows it, with NewToolTip; so does a level set elsewhere
pactl set-sink-mute @DEFAULT_SINK@ 0
pactl set-sink-volume @DEFAULT_SINK@ 30146
sink_settles
mute_is() { [[ "$(pactl get-sink-mute @DEFAULT_SINK@)" == "Mute: $1" ]]; }
TIP=$("${SNI[@]}" secondary 5 5)
check "SecondaryActivate mutes the sink" desktop_wait 50 mute_is yes
check "and NewToolTip comes with the tooltip Wendrel over 'Muted (46 %)'" test "$TIP" = "Wendrel|Muted (46 %)"
TIP=$("${SNI[@]}" secondary 5 5)
check "a second SecondaryActivate unmutes it" desktop_wait 50 mute_is no
check "and the tooltip reads '46 %'" test "$TIP" = "Wendrel|46 %"
pactl set-sink-volume @DEFAULT_SINK@ 65535
tip_reads() { [[ "$("${SNI[@]}" tip)" == "$1" ]]; }
check "a level set elsewhere reaches the tooltip" desktop_wait 50 tip_reads "Wendrel|100 %"

# --- the icon shows the switch: muted elsewhere, one NewIcon and other
# pictures; a step, none; unmuted, the first pictures again
read -r _ PICTURES < <("${SNI[@]}" iconnews 0 true)
read -r NEWS MUTED < <("${SNI[@]}" iconnews 2 pactl set-sink-mute @DEFAULT_SINK@ 1)
check "muted elsewhere: one NewIcon" test "$NEWS" = 1
check "and IconPixmap offers other pictures" test -n "$MUTED" -a "$MUTED" != "$PICTURES"
check "muted, the item is still Active with its six pixmaps and its tip" "${SNI[@]}" props
read -r NEWS STEPPED < <("${SNI[@]}" iconnews 1 "${SNI[@]}" scroll -120)
check "a step while muted: no NewIcon, the same pictures" \
    test "$NEWS $STEPPED $("${SNI[@]}" tip)" = "0 $MUTED Wendrel|Muted (98 %)"
read -r NEWS UNMUTED < <("${SNI[@]}" iconnews 2 pactl set-sink-mute @DEFAULT_SINK@ 0)
check "unmuted elsewhere: one NewIcon, and the first pictures again" test "$NEWS $UNMUTED" = "1 $PICTURES"

# --- the icon shows the level's band: a step inside a band sends no
# NewIcon, a step into another band one, with other pictures, and the step
# back the first pictures again.  The item counts this host's notches in
# 120ths by now (it sent 120 above).
pactl set-sink-volume @DEFAULT_SINK@ 60%
check "the item hears of 60 %" desktop_wait 50 tip_reads "Wendrel|60 %"
read -r _ HIGH < <("${SNI[@]}" iconnews 0 true)
read -r NEWS STEPPED < <("${SNI[@]}" iconnews 1 "${SNI[@]}" scroll -120)
check "a step inside the band (58 %): no NewIcon, the same pictures" \
    test "$NEWS $STEPPED $("${SNI[@]}" tip)" = "0 $HIGH Wendrel|58 %"
pactl set-sink-volume @DEFAULT_SINK@ 50%
desktop_wait 50 tip_reads "Wendrel|50 %"
read -r NEWS LOW < <("${SNI[@]}" iconnews 1 "${SNI[@]}" scroll -120)
check "a step into the band below (48 %): one NewIcon, and other pictures" \
    test "$NEWS $("${SNI[@]}" tip)" = "1 Wendrel|48 %" -a "$LOW" != "$HIGH"
read -r NEWS BACK < <("${SNI[@]}" iconnews 1 "${SNI[@]}" scroll 120)
check "the step back (50 %): one NewIcon, and the first pictures again" test "$NEWS $BACK" = "1 $HIGH"

# --- Activate shows the level window where the host says; ContextMenu our menu
desktop_wait 50 no_level_window
"${SNI[@]}" activate 500 400
check "Activate shows the level window above the host's point" desktop_wait 30 level_at 484 222
check "and it hides again by itself" desktop_wait 50 no_level_window
"${SNI[@]}" context 300 300
check "ContextMenu without dbusmenu opens our own menu at the host's point" desktop_wait 30 menu_at 300 300
xdotool key Escape
check "Escape closes it with no choice" desktop_wait 30 no_menu
check "the program still runs" kill -0 "$WENDREL_PID"

# --- a hostile peer floods the item: the next call is answered at once (the
# benchmark holds the tight figure), and Scroll's notches, INT_MAX and
# INT_MIN by turns, reach the sink as a bounded number of writes
flood() { # flood METHOD SECONDS: "sent N answer MS"
    "${SNI[@]}" flood "$1" "$2" 10000 2>>"$OUT/flood-errors.log"
}
answered_within() { [[ -n "$2" && "$2" -le "$1" ]]; }
# The server's events in order: a client of our own that comes and goes
# (pactl stat) marks a place in them.
EVENTS="$OUT/sink-events.log"
marks() { grep -c "on client" "$EVENTS"; }
mark_events() { # true once a new mark has come through
    local was; was=$(marks)
    pactl stat >/dev/null
    desktop_wait 50 eval '[[ $(marks) -gt '"$was"' ]]'
}
pactl subscribe >"$EVENTS" 2>/dev/null &
SUBSCRIBE_PID=$!
DESKTOP_PIDS+=($!)
desktop_wait 50 mark_events  # the subscription is in place
read -r _ SENT _ MS < <(flood Scroll 3)
# The writes the flood made have all reached the sink, and their events
# are in the log before the next mark.
sink_settles
mark_events
desktop_kill "$SUBSCRIBE_PID"
WRITES=$(grep -c "'change' on sink" "$OUT/sink-events.log")
echo "      Scroll: ${SENT:-?} calls in 3 s, the next answered in ${MS:-?} ms, ${WRITES} sink writes"
check "after a Scroll flood the next call is answered within 2 s" answered_within 2000 "${MS:-}"
check "and the sink took a bounded number of writes (at most 400 for 3 s)" test "$WRITES" -le 400
# Each ContextMenu used to open a menu nested in the last one's modal loop,
# until the stack ran out.
read -r _ SENT _ MS < <(flood ContextMenu 2)
echo "      ContextMenu: ${SENT:-?} calls in 2 s, the next answered in ${MS:-?} ms"
check "after a ContextMenu flood the next call is answered within 2 s" answered_within 2000 "${MS:-}"
check "and one menu is open" desktop_wait 30 menu_at 5 5
xdotool key Escape
check "which Escape closes, the program running on" desktop_wait 30 no_menu
check "the program still runs after the floods" kill -0 "$WENDREL_PID"
desktop_wait 50 no_level_window

# --- the watcher restarts: the item registers again
stop_watcher
start_watcher second
check "a restarted watcher gets the item again" desktop_wait 100 registered

# --- a real XEmbed tray comes: preferred; it goes: back to the item
start_tray
check "a real XEmbed tray that appears is preferred: the icon docks, the item goes" desktop_wait 100 only_docked
N_REG=$(registrations)
stop_tray
check "with the tray gone and a watcher there, the icon is an item again" desktop_wait 100 registered_again "$N_REG"
check "and only an item" only_item

# --- the host's menu: Exit ends the program
check "the host sees About, Help, a separator and Exit" test "$("${SNI[@]}" layout | tr '\n' ' ')" = "About Help - Exit "
"${SNI[@]}" click Exit
check "Exit chosen in the host's menu ends the program" ends
check "and its item goes with it" desktop_wait 50 unregistered

# --- a watcher that comes only after start-up
nothing_shows() { grep -c 'no tray or status-notifier watcher to show the icon' "$OUT/wendrel.log"; }
stop_watcher
SAID=$(nothing_shows)
check "with neither tray nor watcher the program starts" start_program
said_more() { [[ "$(nothing_shows)" -gt "$SAID" ]]; }
check "and says that nothing can show its icon" desktop_wait 100 said_more
check "and runs on" kill -0 "$WENDREL_PID"
start_watcher late
check "a watcher that appears after start-up gets the item" desktop_wait 100 registered
check "having said it once" test "$(nothing_shows)" = $((SAID + 1))
"${SNI[@]}" context 300 300
desktop_wait 30 menu_at 300 300
read -r MX MY < <(menu_item Exit)
xdotool mousemove "${MX:-0}" "${MY:-0}" click 1
check "Exit chosen in our own menu, opened by ContextMenu, ends the program" ends

# --- a real XEmbed tray at start-up: the item is never made
start_tray
N_REG=$(registrations)
start_program
check "with a real XEmbed tray at start the icon docks" desktop_wait 100 icon_docked
# A second in which no item may come: what is tested is that nothing happens.
sleep 1
check "and no item is registered meanwhile" test "$(registrations)" = "$N_REG"
check "a tray whose window names itself is judged without libXRes" eval '! maps libXRes'
check "and without the session bus: libdbus is never loaded" eval '! maps libdbus'
stop_program
stop_tray

# --- a tray that names itself nowhere (a bare selection window with no
# name, no class and no _NET_WM_PID), as KDE Plasma's xembedsniproxy owns
# it: the X server says which process made the window.  Under the proxy's
# name the icon is an item; under another name it is a real tray.
check "a nameless tray built as xembedsniproxy owns the tray selection" start_nameless xembedsniproxy
N_REG=$(registrations)
start_program
check "with only that proxy for a tray, the item registers" desktop_wait 100 registered_again "$N_REG"
check "and the icon is not docked" only_item
check "libXRes was loaded to ask the X server who owns the tray" maps libXRes
stop_program
check "the proxy got no dock request" test "$(dock_requests)" = 0
check "and the item went with the program" desktop_wait 50 unregistered
# Without libXRes's calls (a library of that name that lacks them) nothing
# says whose the bare window is: it counts as a real tray.
LD_LIBRARY_PATH="$OUT/noxres" start_program
check "without a working libXRes that tray counts as real: the icon docks, the program runs on" \
    desktop_wait 100 docked_in_nameless
stop_program
stop_nameless
check "the same tray under another name (fauxtray) owns the selection" start_nameless fauxtray
N_REG=$(registrations)
start_program
check "that nameless tray is a real tray: the icon docks in it" desktop_wait 100 docked_in_nameless
no_item_made() { ! maps libdbus && [[ "$(registrations)" == "$N_REG" ]] && unregistered; }
check "no item was made (libdbus never loaded) and none registered" no_item_made
stop_program
check "it got one dock request" test "$(dock_requests)" = 1
stop_nameless

# --- a watcher whose host has not registered yet shows no item: the item
# waits for the host
stop_watcher
start_watcher nohost nohost
start_program
answered_no() { grep -q '^answered .* False' "$WLOG"; }
check "the program asks a watcher with no host whether one is registered" desktop_wait 100 answered_no
# Once the program has answered a call that came after that answer, it has
# handled the answer.
"${SNI[@]}" ping "$(awk '/^answered/ {print $2; exit}' "$WLOG")"
check "and registers no item with it" unregistered
"${SNI[@]}" host
check "a host that registers later gets the item" desktop_wait 100 registered
host_then_item() { awk '/^host/ && !h {h = NR} /^registered/ && !r {r = NR} END {exit !(h && r > h)}' "$WLOG"; }
check "registered after the host, not before" host_then_item
stop_program

# --- GNOME Shell's tray and lxqt-panel's pass on less than the pointer: an
# item where a host shows one; where none does, their tray still beats no
# icon.  Stand-ins own the selection under those programs' names.
stop_watcher
check "a nameless tray built as gnome-shell owns the tray selection" start_nameless gnome-shell
start_program
check "with only GNOME Shell's tray and no watcher, the icon docks there" desktop_wait 100 docked_in_nameless
start_watcher gnome
check "a watcher that comes then gets the item" desktop_wait 100 registered
check "and the icon leaves GNOME Shell's tray" desktop_wait 100 only_item
stop_program
stop_nameless
check "a nameless tray built as lxqt-panel owns the tray selection" start_nameless lxqt-panel
N_REG=$(registrations)
start_program
check "with lxqt-panel's tray and a watcher with a host, the item registers" desktop_wait 100 registered_again "$N_REG"
check "and only the item shows" only_item
stop_program
check "lxqt-panel's tray got no dock request" test "$(dock_requests)" = 0
stop_nameless

# --- in a Wayland session no XEmbed tray sees the pointer over the
# compositor's panel: trayer on Xwayland gives way to the item
start_tray
N_REG=$(registrations)
WAYLAND_DISPLAY=wendrel-test-none start_program
check "in a Wayland session with trayer and a watcher, the icon is an item" desktop_wait 100 registered_again "$N_REG"
check "and only an item" only_item
stop_program
stop_tray

# --- where X cannot see the pointer (XWayland), a scroll uses the host's
# last point, or else the panel's corner
N_REG=$(registrations)
WAYLAND_DISPLAY=wendrel-test-none start_program
desktop_wait 100 registered_again "$N_REG"
scroll 1
check "in a Wayland session a first scroll shows the window at the top-right corner" desktop_wait 30 level_at 998 15
desktop_wait 50 no_level_window
"${SNI[@]}" activate 300 500
desktop_wait 50 no_level_window
scroll 1
check "after a host's click, at the point that host gave" desktop_wait 30 level_at 284 322
"${SNI[@]}" click Exit
stop_program

# --- the session bus itself ends: the program lives on, idle, and a tray
# that comes gets the icon
cpu_ticks() { awk '{print $14 + $15}' "/proc/$WENDREL_PID/stat"; }
N_REG=$(registrations)
start_program
desktop_wait 100 registered_again "$N_REG"
# The program has heard of the loss once it lets go of its connection.
open_fds() { ls "/proc/$WENDREL_PID/fd" | wc -l; }
FDS=$(open_fds)
desktop_kill "$DESKTOP_BUS_PID"
fewer_fds() { [[ $(open_fds) -lt $FDS ]]; }
desktop_wait 50 fewer_fds || echo "      (still $(open_fds) files open, as before the bus went)"
T0=$(cpu_ticks)
sleep 2  # two seconds of CPU time measured: the time is what is tested
check "with the session bus gone the program runs on without spinning" \
    test "$(( $(cpu_ticks) - T0 ))" -lt "$(( $(getconf CLK_TCK) / 2 ))"
start_tray
check "and a tray that comes then gets the icon" desktop_wait 100 icon_docked
stop_program
# What the program says of the lost bus, once, of a desktop where nothing
# shows its icon, and in a Wayland session where its hot keys reach.
grep -v -e 'no status-notifier item' -e 'a Wayland session: ' -e 'no tray or status-notifier watcher to show' \
    "$OUT/wendrel.log" >"$OUT/unexpected.log"

check "the program said nothing unexpected" test ! -s "$OUT/unexpected.log"
[[ -s "$OUT/unexpected.log" ]] && sed 's/^/      /' "$OUT/unexpected.log"
[[ "$FAILED" -eq 0 ]]
