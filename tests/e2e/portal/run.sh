#!/usr/bin/env bash
# End-to-end checks of the hot keys in a Wayland session, through the desktop
# portal's global shortcuts, with the real components as KDE Plasma 5.27
# runs them, from Debian's packages: kglobalaccel5 (on X), the portal's KDE
# backend (xdg-desktop-portal-kde, offscreen) and xdg-desktop-portal, on a
# session bus of our own, on Xvfb with trayer and PulseAudio's null sink.
# The program runs with XDG_SESSION_TYPE=wayland and a WAYLAND_DISPLAY that
# nothing serves, as it would under a Wayland compositor.  Keys are pressed
# with xdotool; the effects are read from the sound server, from what the
# bus carried (dbus-monitor) and from the X server's grabs.
#
#   tests/e2e/portal/run.sh [path/to/wendrel] [log folder]
#
# Prints "N passed, N failed" last; exits non-zero on any failure, 77 when
# the machine lacks what it needs (scripts/deps.sh portal installs it).
# Starts and stops every service itself, and gives up on its own after a
# few minutes whatever happens.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin portal 240 "$@"
PORTAL=/usr/libexec/xdg-desktop-portal
PORTAL_KDE=/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde
need "scripts/deps.sh portal installs it" Xvfb trayer pulseaudio pactl dbus-daemon dbus-send dbus-monitor \
    kglobalaccel5 xdotool xwininfo cc
for prog in "$PORTAL" "$PORTAL_KDE"; do [[ -x "$prog" ]] || skip "missing $prog (scripts/deps.sh portal installs it)"; done
e2e_program "${1:-}"
e2e_out e2e-portal "${2:-}"
# shellcheck source=../lib/x11.sh
. "$E2E_LIB/x11.sh"

cc -O1 -o "$OUT/grabcheck" "$ROOT/tests/e2e/linux/grabcheck.c" -lX11 || { bad "build the grab probe"; exit 1; }
at_exit desktop_stop
desktop_start 1024x768 || { bad "start Xvfb, trayer and PulseAudio"; exit 1; }
desktop_start_bus || { bad "start a session bus"; exit 1; }

# --- the desktop: what a Plasma 5.27 session has for global shortcuts, in
# a home of its own (kglobalaccel keeps the keys it has bound there)
export HOME="$DESKTOP_TMP/home" XDG_CONFIG_HOME="$DESKTOP_TMP/home/.config" XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime"
export XDG_DATA_HOME="$DESKTOP_TMP/home/.local/share" XDG_CACHE_HOME="$DESKTOP_TMP/home/.cache"
export XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$OUT/bin"
# The KDE backend's BindShortcuts opens the shortcut settings by URL: a
# stand-in records it instead of starting a browser.
export XDG_OPEN_LOG="$OUT/xdg-open.log"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"$XDG_OPEN_LOG"\n' >"$OUT/bin/xdg-open"
chmod +x "$OUT/bin/xdg-open"
export PATH="$OUT/bin:$PATH"
bus_has() { dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'; }
# start_service LOG NAME command...: in the background, until NAME is on the bus
start_service() {
    local log=$1 name=$2; shift 2
    "$@" >>"$OUT/$log" 2>&1 &
    LAST_SERVICE_PID=$!
    DESKTOP_PIDS+=($!)
    desktop_wait 100 bus_has "$name"
}
start_portal() {
    start_service portal-kde.log org.freedesktop.impl.portal.desktop.kde env QT_QPA_PLATFORM=offscreen "$PORTAL_KDE" &&
        KDE_PID=$LAST_SERVICE_PID &&
        start_service portal.log org.freedesktop.portal.Desktop "$PORTAL" &&
        PORTAL_PID=$LAST_SERVICE_PID
}
# What the bus carries of the portal's requests, sessions and shortcuts, and
# of the shortcut calls to kglobalaccel: one line a message.
MON="$OUT/bus-monitor.log"
dbus-monitor --session --profile \
    "type='method_call',interface='org.freedesktop.portal.GlobalShortcuts'" \
    "type='method_call',interface='org.freedesktop.portal.Session'" \
    "type='signal',interface='org.freedesktop.portal.GlobalShortcuts'" \
    "type='signal',interface='org.freedesktop.portal.Request'" \
    "type='signal',interface='org.wendrel.Test'" >"$MON" 2>&1 &
DESKTOP_PIDS+=($!)
monitor_up() { dbus-send --session --type=signal / org.wendrel.Test.Mark && grep -q 'org.wendrel.Test' "$MON"; }
up=1
start_service kglobalaccel.log org.kde.kglobalaccel env QT_QPA_PLATFORM=xcb kglobalaccel5 || up=0
[[ $up == 1 ]] && start_portal || up=0
[[ $up == 1 ]] && desktop_wait 50 monitor_up || up=0
if ! check "kglobalaccel5, the portal's KDE backend and the portal run on our bus" test $up = 1; then
    tail -3 "$OUT"/kglobalaccel.log "$OUT"/portal*.log
    exit 1
fi

# --- helpers
seen() { grep -c -P "\t$1\$" "$MON"; }  # seen MEMBER: messages of that member so far
seen_more() { [[ $(seen "$1") -gt $2 ]]; }
kga() { dbus-send --session --print-reply --dest=org.kde.kglobalaccel "$@" >/dev/null; }
block_kglobalaccel() { kga /kglobalaccel org.kde.KGlobalAccel.blockGlobalShortcuts "boolean:$1"; }
keys_are() { [[ "$("$OUT/grabcheck")" == "$1" ]]; }  # taken or free: Alt + keypad plus and minus on X
said() { grep -c "$1" "$OUT/$2.log"; }
said_once() { [[ $(said "$1" "$2") -ge 1 ]]; }
W0=$(to_word 32768)
steps_to() { # steps_to WORD: the sink gets there and stays
    sink_is "$1" && sink_settles && sink_is "$1"
}
press() { # press KEYS: xdotool's key, once the portal has told of its release
    local n; n=$(seen Deactivated)
    xdotool key "$1"
    desktop_wait 30 seen_more Deactivated "$n"
}
# The program in a Wayland session, until it has started: WENDREL_PID.
start_wayland() { XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY=wendrel-test-none start_program "$@"; }
ended() { ! kill -0 "$1" 2>/dev/null; }

# --- the program in a Wayland session
PORTAL_WORDS='global shortcuts, through its portal'
X_WORDS='act only while an X window has the keyboard focus'
pactl set-sink-volume @DEFAULT_SINK@ 32768
check "kglobalaccel holds no key yet" keys_are free
check "the program starts in a Wayland session" start_wayland
check "it says it uses the portal's global shortcuts" desktop_wait 100 said_once "$PORTAL_WORDS" wendrel
check "... once, and nothing of X grabs" test "$(said "$PORTAL_WORDS" wendrel) $(said "$X_WORDS" wendrel)" = "1 0"
check "... in one CreateSession and no BindShortcuts (KDE 5.27 binds CreateSession's list)" \
    test "$(seen CreateSession) $(seen BindShortcuts)" = "1 0"
check "... and the shortcut settings were not opened" test ! -s "$XDG_OPEN_LOG"
check "kglobalaccel holds Alt + keypad plus and minus on X" keys_are taken
block_kglobalaccel true
check "no X grab of the program's holds them (free while kglobalaccel lets go)" keys_are free
block_kglobalaccel false
desktop_wait 30 keys_are taken
check "the icon docks in the tray" desktop_wait 100 icon_docked

press alt+KP_Add
check "Alt + keypad plus steps the sink up once, through the portal" steps_to $((W0 + 1310))
press alt+KP_Subtract
press alt+KP_Subtract
check "Alt + keypad minus twice steps it down twice" steps_to $((W0 - 1310))
N=$(seen Activated)
kga /component/wendrel org.kde.kglobalaccel.Component.invokeShortcut string:volume-up
desktop_wait 30 seen_more Activated "$N"
check "the shortcut invoked through kglobalaccel's D-Bus steps it once" steps_to "$W0"

# Held: kglobalaccel repeats Activated at the keyboard's rate, and each is
# one step, with none of the program's own besides.
N=$(seen Activated)
read -r _ R < <(sink)
FROM=$(to_word "$R")
xdotool keydown alt+KP_Add
rose() { local r; read -r _ r < <(sink); [[ $(( ($(to_word "$r") - FROM) / 1310 )) -ge 4 ]]; }
desktop_wait 50 rose
D=$(seen Deactivated)
xdotool keyup alt+KP_Add
desktop_wait 30 seen_more Deactivated "$D"
sink_settles
read -r _ R < <(sink)
STEPS=$(( ($(to_word "$R") - FROM) / 1310 ))
ACTIVATED=$(( $(seen Activated) - N ))
check "holding Alt + keypad plus steps once for each Activated ($STEPS steps, $ACTIVATED Activated)" \
    test "$STEPS" -ge 4 -a "$STEPS" = "$ACTIVATED"
pactl set-sink-volume @DEFAULT_SINK@ 32768

# A second copy: it binds nothing, so a press is still one step.
FIRST=$WENDREL_PID
start_wayland "$OUT/second.log"
SECOND=$WENDREL_PID
WENDREL_PID=$FIRST
check "a second copy says another copy has the hot keys" desktop_wait 100 said_once 'another copy of Wendrel has the hot keys' second
check "... and asked the portal for nothing" test "$(seen CreateSession)" = 1
press alt+KP_Add
check "with two copies running, Alt + keypad plus steps once" steps_to $((W0 + 1310))
desktop_kill "$SECOND"
pactl set-sink-volume @DEFAULT_SINK@ 32768

# The portal and its backend restart: the program binds its shortcuts again.
R0=$(seen Response)
C0=$(seen CreateSession)
desktop_kill "$PORTAL_PID"
desktop_kill "$KDE_PID"
start_portal || bad "start the portal again"
bound_again() { [[ $(seen CreateSession) -gt $C0 && $(seen Response) -gt $R0 ]]; }
check "a portal that comes back gets a new CreateSession" desktop_wait 100 bound_again
press alt+KP_Add
check "... and Alt + keypad plus steps once through it" steps_to $((W0 + 1310))

# Exit closes the session, and the desktop lets go of the keys.
CLOSES=$(seen Close)
check "a double-click on the icon opens the menu" open_menu
if read -r MX MY < <(menu_item Exit); then
    away "$MX" "$MY"
    xdotool click 1
fi
check "Exit ends the program" desktop_wait 50 gone
check "... having closed its portal session" test "$(seen Close)" = $((CLOSES + 1))
check "... and kglobalaccel lets go of the keys" desktop_wait 50 keys_are free
WENDREL_PID=""

# --- an X11 session, the portal running all the same: the program's own grab
pactl set-sink-volume @DEFAULT_SINK@ 32768
unset WAYLAND_DISPLAY
XDG_SESSION_TYPE=x11 start_docked "$OUT/x11.log"
check "in an X11 session the icon docks" icon_docked
check "... the program holds Alt + keypad plus and minus on X itself" desktop_wait 50 keys_are taken
check "... and asked the portal for nothing" test "$(seen CreateSession)" = 2
xdotool key alt+KP_Add
check "... and Alt + keypad plus steps once" steps_to $((W0 + 1310))
check "... without loading libdbus" bash -c "! grep -q libdbus /proc/$WENDREL_PID/maps"
stop_program

[[ $FAILED -eq 0 ]]
