# shellcheck shell=bash
# A desktop session of its own for each panel under test, sourced by run.sh:
# an X server (Xvfb, or GNOME Shell's Xwayland), a private HOME and runtime
# folder, a session bus (and for GNOME Shell a system bus, which it asks
# logind on), a PulseAudio server with a null sink, and the panel itself,
# each started the way its desktop starts it; then a person's pointer and
# keyboard (xdotool on X, mutter's RemoteDesktop API on GNOME) and their
# eyes (screenshots).  Every process of a session carries a mark in its
# environment (WENDREL_DESKTOPS_RUN), so that session_stop ends all of them
# and only them, whoever started them (a bus starts services on its own).
#
# Sourced after the harness library (harness.sh, x11.sh); uses HERE, OUT, PY
# and SEL (the selection probe).

# --- the session

session_start() { # session_start NAME: the session for desktop NAME, its panel not yet started
    SESSION=$1
    export WENDREL_DESKTOPS_RUN="$SESSION-$$-${EPOCHREALTIME/./}"
    # Nothing of the caller's own desktop may leak in.
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS \
        XDG_SESSION_ID XDG_SEAT XDG_VTNR XDG_SESSION_CLASS DESKTOP_STARTUP_ID XDG_ACTIVATION_TOKEN \
        KDE_FULL_SESSION KDE_SESSION_VERSION GNOME_SETUP_DISPLAY QT_QPA_PLATFORM GDK_BACKEND GTK_MODULES
    export LANG=C.UTF-8 NO_AT_BRIDGE=1 GTK_A11Y=none
    export XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/local/share:/usr/share
    if [[ $SESSION == gnome ]]; then
        DESKTOP_TMP="$(mktemp -d /tmp/wendrel-desktop.XXXXXX)"
        export DESKTOP_TMP
        desktop_start_pulse || return 1
    else
        DESKTOP_TRAY=0 DESKTOP_ROOT_COLOUR="#707070" desktop_start 1024x768 || return 1
    fi
    local h="$DESKTOP_TMP/home"
    export HOME="$h" XDG_CONFIG_HOME="$h/.config" XDG_CACHE_HOME="$h/.cache" XDG_DATA_HOME="$h/.local/share" \
        XDG_STATE_HOME="$h/.local/state" XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME"
    # The bus starts with this environment, and so do the services it starts.
    DESKTOP_BUS_SERVICES=1 desktop_start_bus || return 1
}

# The processes that carry this session's mark, but not this shell's own.
session_pids() {
    local p pid
    for p in /proc/[0-9]*; do
        pid=${p#/proc/}
        [[ $pid == "$$" || $pid == "$BASHPID" ]] && continue
        grep -qaz "^WENDREL_DESKTOPS_RUN=$WENDREL_DESKTOPS_RUN\$" "$p/environ" 2>/dev/null && echo "$pid"
    done
}

# Ends each of them, by its pid: asked first, then told.
session_stop() {
    [[ -n "${WENDREL_DESKTOPS_RUN:-}" ]] || return 0
    local pid
    for pid in $(session_pids); do kill "$pid" 2>/dev/null; done
    desktop_wait 30 eval '[[ -z "$(session_pids)" ]]'
    for pid in $(session_pids); do kill -9 "$pid" 2>/dev/null; done
    [[ -n "${SHELL_PID:-}" ]] && gnome_forget_displays "$SHELL_PID"
    desktop_stop
}

# --- what a person does: the pointer, the buttons, the wheel, the keys, a look

INPUT=x
point() { # point X Y
    if [[ $INPUT == x ]]; then xdotool mousemove "$1" "$2"; else gnome_input "to $1 $2"; fi
}
press() { if [[ $INPUT == x ]]; then xdotool mousedown "$1"; else gnome_input "press $1"; fi; }
release() { if [[ $INPUT == x ]]; then xdotool mouseup "$1"; else gnome_input "release $1"; fi; }
click() { # click BUTTON [COUNT]: at the pointer, COUNT quick clicks (a double-click is two)
    if [[ $INPUT == x ]]; then clicks "$1" "${2:-1}"; else gnome_input "click $1 ${2:-1}"; fi
}
wheel() { # wheel N: N notches up (N > 0) or down
    local n=$1 b=4
    if [[ $INPUT == gnome ]]; then gnome_input "wheel $n"; return; fi
    [[ $n -lt 0 ]] && { b=5; n=$((-n)); }
    clicks "$b" "$n" 30
}
hot_key() { # Alt + keypad plus
    if [[ $INPUT == x ]]; then xdotool key alt+KP_Add; else gnome_input "keys 56 78"; fi
}
escape() { if [[ $INPUT == x ]]; then xdotool key Escape; else gnome_input "keys 1"; fi; }
look() { # look FILE: a screenshot of the whole screen
    # (zlib's fastest level: a photo of a wallpaper takes a second otherwise)
    if [[ $INPUT == x ]]; then import -window root -quality 10 "$1"; else "$PY" "$HERE/remote.py" shot "$1" >/dev/null; fi
}

# GNOME's input goes through remote.py's RemoteDesktop session: a line
# each, answered once mutter has it.
GNOME_SENT=0
gnome_input() {
    echo "$*" >"$DESKTOP_TMP/input"
    GNOME_SENT=$((GNOME_SENT + 1))
    desktop_wait 50 gnome_done "$GNOME_SENT"
}
gnome_done() { [[ $(grep -c '^done' "$OUT/remote-input.log") -ge $1 ]]; }

# --- the panels, each as its desktop starts it; host_start NAME, host_stop NAME

tray_owned() { "$SEL" _NET_SYSTEM_TRAY_S0 >/dev/null; }
tray_free() { ! tray_owned; }
name_owned() { # a name on the session bus has an owner
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null |
        grep -q 'boolean true'
}
host_registered() { # a status-notifier host has told the watcher it is there
    dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
        org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher string:IsStatusNotifierHostRegistered \
        2>/dev/null | grep -q 'boolean true'
}
run_bg() { # run_bg LOG command...: in the background; its pid in BG_PID
    local log=$1; shift
    "$@" >>"$OUT/$log" 2>&1 &
    BG_PID=$!
}
# The desktop's window manager, once a session; the panels start after it.
start_wm() { # start_wm command...
    [[ -n "${WM_PID:-}" ]] && return 0
    run_bg window-manager.log "$@"
    WM_PID=$BG_PID
    desktop_wait 300 wm_running
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Xfce: xfwm4, then the panel, its layout the one it offers on its first
# start ("use default config"), the systray plugin in the top panel;
# xfconfd, which holds it, is started by the bus.
host_start_xfce() {
    export XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_DESKTOP=xfce DESKTOP_SESSION=xfce
    local conf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
    [[ -f "$conf/xfce4-panel.xml" ]] || { mkdir -p "$conf" && cp /etc/xdg/xfce4/panel/default.xml "$conf/xfce4-panel.xml"; }
    start_wm xfwm4 || return 1
    run_bg xfce4-panel.log xfce4-panel
    HOST_PID=$BG_PID
    desktop_wait 300 tray_owned
}
host_stop_xfce() { xfce4-panel --quit >>"$OUT/xfce4-panel.log" 2>&1; desktop_kill "$HOST_PID"; desktop_wait 50 tray_free; }

# MATE: marco, then the panel with its default layout; the notification
# area is an applet of its own that the bus starts.
host_start_mate() {
    export XDG_CURRENT_DESKTOP=MATE XDG_SESSION_DESKTOP=mate DESKTOP_SESSION=mate
    start_wm marco || return 1
    run_bg mate-panel.log mate-panel
    HOST_PID=$BG_PID
    desktop_wait 300 tray_owned
}
host_stop_mate() { desktop_kill "$HOST_PID"; desktop_wait 50 tray_free; }

# LXQt: openbox, its window manager in Debian, then the panel; it reads its
# default layout from /usr/share/lxqt, which startlxqt puts on
# XDG_CONFIG_DIRS.  Its own volume plugin is left out of that layout here.
host_start_lxqt() {
    export XDG_CURRENT_DESKTOP=LXQt XDG_SESSION_DESKTOP=lxqt DESKTOP_SESSION=lxqt XDG_CONFIG_DIRS=/etc/xdg:/usr/share
    if [[ ! -f "$XDG_CONFIG_HOME/lxqt/panel.conf" ]]; then
        mkdir -p "$XDG_CONFIG_HOME/lxqt"
        sed '/^plugins=/ s/volume,//' /usr/share/lxqt/panel.conf >"$XDG_CONFIG_HOME/lxqt/panel.conf"
    fi
    start_wm openbox || return 1
    run_bg lxqt-panel.log lxqt-panel
    HOST_PID=$BG_PID
    desktop_wait 300 lxqt_ready
}
lxqt_ready() { tray_owned && host_registered; }
host_stop_lxqt() { desktop_kill "$HOST_PID"; desktop_wait 50 tray_free; }

# Plasma on X11, as its session starts it: KWin, kded5 (whose module is the
# status-notifier watcher), then the autostart entries, xembedsniproxy and
# plasmashell.
host_start_plasma() {
    export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasma KDE_FULL_SESSION=true \
        KDE_SESSION_VERSION=5 XDG_SESSION_TYPE=x11
    if [[ -z "${WM_PID:-}" ]]; then
        start_wm kwin_x11 || return 1
        run_bg kded5.log kded5
        desktop_wait 300 name_owned org.kde.StatusNotifierWatcher || return 1
        run_bg xembedsniproxy.log xembedsniproxy
        desktop_wait 300 tray_owned || return 1
    fi
    run_bg plasmashell.log plasmashell
    HOST_PID=$BG_PID
    desktop_wait 600 name_owned "org.kde.StatusNotifierHost-$HOST_PID"
}
# (kded's watcher goes on saying that a host is registered once it has gone)
host_stop_plasma() { desktop_kill "$HOST_PID"; ! name_owned "org.kde.StatusNotifierHost-$HOST_PID"; }

# tint2 with the configuration Debian ships (its system tray on the right),
# and openbox, which it is most often run with (it waits for a window
# manager first).
host_start_tint2() {
    export XDG_CURRENT_DESKTOP=tint2
    start_wm openbox || return 1
    run_bg tint2.log tint2
    HOST_PID=$BG_PID
    desktop_wait 300 tray_owned
}
host_stop_tint2() { desktop_kill "$HOST_PID"; desktop_wait 50 tray_free; }

# GNOME Shell headless, a Wayland session with Xwayland, and the AppIndicator
# extension on, as Ubuntu ships it.  It asks logind and others on the system
# bus: one of its own, where none of them runs.  Banners are off, so that no
# notification of the session's start covers the top bar, and so is the hot
# corner, where the virtual pointer starts.
APPINDICATOR=ubuntu-appindicators@ubuntu.com
host_start_gnome() {
    export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome XDG_SESSION_TYPE=wayland
    if [[ -z "${SHELL_PID:-}" ]]; then
        cat >"$DESKTOP_TMP/system.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$DESKTOP_TMP/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow user="*"/><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
</busconfig>
EOF
        run_bg system-bus.log dbus-daemon --config-file="$DESKTOP_TMP/system.conf" --nofork --nopidfile
        desktop_wait 100 test -S "$DESKTOP_TMP/system-bus" || return 1
        export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$DESKTOP_TMP/system-bus"
        gsettings set org.gnome.shell enabled-extensions "['$APPINDICATOR']" &&
            gsettings set org.gnome.shell welcome-dialog-last-shown-version "'99'" &&
            gsettings set org.gnome.desktop.notifications show-banners false &&
            gsettings set org.gnome.desktop.interface enable-hot-corners false || return 1
        run_bg gnome-shell.log gnome-shell --headless --wayland --virtual-monitor 1280x800 --wayland-display=wendrel-wayland
        SHELL_PID=$BG_PID
        desktop_wait 600 xwayland_up || return 1
        local args; mapfile -d '' args <"/proc/$XWAYLAND_PID/cmdline"
        local i
        for ((i = 1; i < ${#args[@]}; i++)); do
            [[ ${args[i]} == :* ]] && export DISPLAY=${args[i]}
            [[ ${args[i]} == -auth ]] && export XAUTHORITY=${args[i + 1]}
        done
        export WAYLAND_DISPLAY=wendrel-wayland
        desktop_wait 600 name_owned org.gnome.Shell || return 1
        desktop_wait 300 name_owned org.gnome.Mutter.RemoteDesktop || return 1
        # a person's pointer and keyboard; mutter's remote-desktop indicator
        # joins the top bar as the session starts
        mkfifo "$DESKTOP_TMP/input"
        run_bg remote-input.log "$PY" "$HERE/remote.py" input "$DESKTOP_TMP/input"
        desktop_wait 100 grep -q '^ready' "$OUT/remote-input.log" || return 1
        INPUT=gnome
        # It starts in the overview, as at a login: Escape leaves it, as a
        # person leaves it, once the desktop's own blue shows at its left.
        desktop_wait 600 gnome_on_desktop || return 1
    else
        "$PY" "$HERE/remote.py" extension on "$APPINDICATOR" >>"$OUT/gnome-shell.log" 2>&1
    fi
    desktop_wait 300 gnome_ready
}
gnome_on_desktop() {
    look "$DESKTOP_TMP/desktop.png" &&
        [[ $(convert "$DESKTOP_TMP/desktop.png" -crop 1x1+40+400 -format '%[fx:b > 0.3 && b > 2 * r ? 1 : 0]' info:) == 1 ]] && return 0
    escape
    return 1
}
xwayland_up() {
    XWAYLAND_PID=$(pgrep -P "$SHELL_PID" -x Xwayland) && [[ -n "$XWAYLAND_PID" ]]
}
gnome_ready() { name_owned org.kde.StatusNotifierWatcher && tray_owned; }
host_stop_gnome() {
    "$PY" "$HERE/remote.py" extension off "$APPINDICATOR" >>"$OUT/gnome-shell.log" 2>&1
    desktop_wait 50 eval '! name_owned org.kde.StatusNotifierWatcher && tray_free'
}
# Killed, mutter leaves the lock files of the X displays it held.
gnome_forget_displays() {
    local f
    for f in /tmp/.X[0-9]*-lock; do
        [[ -f "$f" && "$(tr -d ' \n' <"$f")" == "$1" ]] || continue
        kill -0 "$1" 2>/dev/null && continue
        local n=${f#/tmp/.X}; n=${n%-lock}
        rm -f "$f" "/tmp/.X11-unix/X$n"
    done
}

host_start() { "host_start_$1"; }
host_stop() { "host_stop_$1"; }
