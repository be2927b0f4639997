#!/usr/bin/env bash
# Runs a command on a desktop.  With a working X display it just runs it
# there; without one (a server, a container, CI) it first starts a small
# self-contained desktop from Debian packages -- Xvfb with a plain blue root,
# trayer as the notification area, and a sound server with one null sink --
# runs the command in it, and takes it all down afterwards.
#
#   scripts/desktop.sh [--new] [--size WxH] [--tray EDGE[,ALIGN]] [--sound SERVER] command [args...]
#     --new    always start a desktop of our own, even when one is there
#     --tray   where the tray panel goes: EDGE top or bottom (default
#              bottom), ALIGN left, center or right (default right)
#     --sound  pulseaudio (the default) or pipewire: PipeWire with its pulse
#              server and WirePlumber, on a session bus of their own; or
#              none: no sound server at all
#
# Sourced (". scripts/desktop.sh"), it only defines desktop_start and
# desktop_stop for the test and benchmark scripts; DESKTOP_SOUND=pipewire
# there does what --sound pipewire does.
#
# Packages: xvfb x11-xserver-utils trayer pulseaudio pulseaudio-utils
#           (for pipewire: pipewire pipewire-pulse wireplumber dbus)

DESKTOP_ROOT_COLOUR="${DESKTOP_ROOT_COLOUR:-#3a6ea5}"
DESKTOP_PIDS=()
DESKTOP_PULSE_PIDS=()
DESKTOP_TMP=""

desktop_log() { printf 'desktop: %s\n' "$*" >&2; }

# Waits up to $1 tenths of a second for the command that follows to succeed.
desktop_wait() {
    local tenths=$1; shift
    local i
    for ((i = 0; i < tenths; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}


# Starts Xvfb, trayer and PulseAudio; exports DISPLAY and PULSE_SERVER (not
# with DESKTOP_SOUND=none).
# Optional argument: screen size, WxH (default 1024x768).  With DESKTOP_TRAY=0
# no tray host is started.
desktop_start() {
    local size="${1:-1024x768}"
    local tool
    for tool in Xvfb xsetroot trayer xwininfo $(desktop_sound_tools); do
        command -v "$tool" >/dev/null || { desktop_log "missing $tool (see scripts/desktop.sh for the packages)"; return 1; }
    done
    DESKTOP_TMP="$(mktemp -d /tmp/wendrel-desktop.XXXXXX)"
    # Xvfb picks a free display number itself and tells us which.
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
        3>"$DESKTOP_TMP/display" >"$DESKTOP_TMP/xvfb.log" 2>&1 &
    DESKTOP_PIDS+=($!)
    if ! desktop_wait 100 test -s "$DESKTOP_TMP/display"; then
        desktop_log "Xvfb did not start:"; cat "$DESKTOP_TMP/xvfb.log" >&2; return 1
    fi
    export DISPLAY=":$(head -1 "$DESKTOP_TMP/display")"
    desktop_wait 100 xwininfo -root || { desktop_log "Xvfb does not answer on $DISPLAY"; return 1; }
    xsetroot -solid "$DESKTOP_ROOT_COLOUR"

    if [[ "${DESKTOP_TRAY:-1}" != 0 ]]; then desktop_start_tray || return 1; fi
    if [[ "${DESKTOP_SOUND:-pulseaudio}" != none ]]; then desktop_start_pulse || return 1; fi
    export DESKTOP_TMP
    return 0
}

# The tray host; its pid in DESKTOP_TRAY_PID.  Optional arguments: the
# screen edge (top or bottom) and the alignment along it (left, center or
# right); by default DESKTOP_TRAY_EDGE and DESKTOP_TRAY_ALIGN, else bottom
# right; then more of trayer's own.  DESKTOP_TRAY_HEIGHT is its height
# (default 24), DESKTOP_TRAY_TINT its colour (default 0xc0c0c0).
desktop_start_tray() {
    local edge="${1:-${DESKTOP_TRAY_EDGE:-bottom}}" align="${2:-${DESKTOP_TRAY_ALIGN:-right}}"
    trayer --edge "$edge" --align "$align" --widthtype request --height "${DESKTOP_TRAY_HEIGHT:-24}" --SetDockType true \
        --SetPartialStrut true --transparent false --tint "${DESKTOP_TRAY_TINT:-0xc0c0c0}" --expand true "${@:3}" \
        >>"$DESKTOP_TMP/trayer.log" 2>&1 &
    DESKTOP_TRAY_PID=$!
    DESKTOP_PIDS+=($!)
    desktop_wait 100 desktop_tray_ready || { desktop_log "trayer did not start"; return 1; }
}

# The programs the chosen sound server needs.
desktop_sound_tools() {
    case "${DESKTOP_SOUND:-pulseaudio}" in
    pipewire) echo pactl pipewire pipewire-pulse wireplumber dbus-daemon ;;
    none) ;;
    *) echo pactl pulseaudio ;;
    esac
}

# Our own sound server, with a home and runtime folder of its own so that it
# neither finds nor disturbs a user's configuration; the pid of the process
# that clients talk to in DESKTOP_PULSE_PID.  Started again, it listens on the
# same socket.
desktop_start_pulse() {
    mkdir -p "$DESKTOP_TMP/home" "$DESKTOP_TMP/runtime"
    chmod 700 "$DESKTOP_TMP/runtime"
    export PULSE_SERVER="unix:$DESKTOP_TMP/pulse.sock"
    if [[ "${DESKTOP_SOUND:-pulseaudio}" == pipewire ]]; then
        desktop_start_pipewire || return 1
    else
        HOME="$DESKTOP_TMP/home" XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime" XDG_CONFIG_HOME="$DESKTOP_TMP/home/.config" \
            pulseaudio --daemonize=no --system=false --exit-idle-time=-1 -n --use-pid-file=false \
            --load="module-null-sink sink_name=wendrel_null" \
            --load="module-native-protocol-unix socket=$DESKTOP_TMP/pulse.sock auth-anonymous=1" \
            >>"$DESKTOP_TMP/pulse.log" 2>&1 &
        DESKTOP_PULSE_PID=$!
        DESKTOP_PULSE_PIDS=($!)
        DESKTOP_PIDS+=($!)
    fi
    if ! desktop_wait 100 desktop_sink_ready; then
        desktop_log "the sound server did not start:"; tail -5 "$DESKTOP_TMP/pulse.log" >&2; return 1
    fi
}

# The server answers and has a default sink (PipeWire's session manager
# picks one a moment after the sink appears).
desktop_sink_ready() { pactl get-sink-volume @DEFAULT_SINK@; }

# PipeWire, WirePlumber and pipewire-pulse as plain processes (there is no
# user session manager to start them), the pulse server on our socket with
# one null sink.  WirePlumber watches no real device (ALSA, Bluetooth,
# cameras), so that the desktop's server leaves a user's sound hardware
# alone.  It needs a session bus: one of its own, apart from the desktop's
# (desktop_start_bus), as long as the desktop.
desktop_start_pipewire() {
    local conf="$DESKTOP_TMP/home/.config"
    mkdir -p "$conf/wireplumber/main.lua.d" "$conf/wireplumber/bluetooth.lua.d" "$conf/pipewire/pipewire-pulse.conf.d"
    printf '%s\n' 'alsa_monitor.enabled = false' 'v4l2_monitor.enabled = false' 'libcamera_monitor.enabled = false' \
        >"$conf/wireplumber/main.lua.d/90-wendrel-no-devices.lua"
    echo 'bluez_monitor.enabled = false' >"$conf/wireplumber/bluetooth.lua.d/90-wendrel-no-devices.lua"
    cat >"$conf/pipewire/pipewire-pulse.conf.d/90-wendrel.conf" <<EOF
pulse.properties = { server.address = [ "unix:$DESKTOP_TMP/pulse.sock" ] }
pulse.cmd = [ { cmd = "load-module" args = "module-null-sink sink_name=wendrel_null" } ]
EOF
    local env=(env HOME="$DESKTOP_TMP/home" XDG_RUNTIME_DIR="$DESKTOP_TMP/runtime" XDG_CONFIG_HOME="$conf"
               XDG_STATE_HOME="$DESKTOP_TMP/home/.local/state" DBUS_SESSION_BUS_ADDRESS="unix:path=$DESKTOP_TMP/sound-bus")
    [[ -S "$DESKTOP_TMP/sound-bus" ]] || desktop_bus_daemon "$DESKTOP_TMP/sound-bus" || return 1
    DESKTOP_PULSE_PIDS=()
    "${env[@]}" pipewire >>"$DESKTOP_TMP/pulse.log" 2>&1 &
    DESKTOP_PULSE_PIDS+=($!)
    DESKTOP_PIDS+=($!)
    desktop_wait 50 test -S "$DESKTOP_TMP/runtime/pipewire-0" || { desktop_log "PipeWire did not start"; return 1; }
    "${env[@]}" wireplumber >>"$DESKTOP_TMP/pulse.log" 2>&1 &
    DESKTOP_PULSE_PIDS+=($!)
    DESKTOP_PIDS+=($!)
    "${env[@]}" pipewire-pulse >>"$DESKTOP_TMP/pulse.log" 2>&1 &
    DESKTOP_PULSE_PID=$!
    DESKTOP_PULSE_PIDS+=($!)
    DESKTOP_PIDS+=($!)
}

# Stops the sound server, every process of it, as a crash or an upgrade
# would; desktop_start_pulse brings it back.
desktop_stop_pulse() {
    local i
    for ((i = ${#DESKTOP_PULSE_PIDS[@]} - 1; i >= 0; i--)); do desktop_kill "${DESKTOP_PULSE_PIDS[i]}"; done
    DESKTOP_PULSE_PIDS=()
}

# A session bus of our own (dbus-daemon), so that nothing on it is a user's;
# exports DBUS_SESSION_BUS_ADDRESS; its pid in DESKTOP_BUS_PID.  Package:
# dbus-daemon.
desktop_start_bus() {
    command -v dbus-daemon >/dev/null || { desktop_log "missing dbus-daemon (package dbus-daemon)"; return 1; }
    desktop_bus_daemon "$DESKTOP_TMP/bus" || return 1
    DESKTOP_BUS_PID=$DESKTOP_LAST_BUS_PID
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$DESKTOP_TMP/bus"
}

# A dbus-daemon listening at the socket $1; its pid in DESKTOP_LAST_BUS_PID.
# It starts no service on demand (session-bus.conf): what a test's bus
# offers, the test starts itself.  A whole desktop needs its own services
# started on demand (its settings daemons, dconf): DESKTOP_BUS_SERVICES=1
# lets the bus start every session service the machine has but the desktop
# portal and its backends, which only the portal's own stage runs.
DESKTOP_BUS_CONF="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/session-bus.conf"
desktop_bus_config() {
    [[ -n "${DESKTOP_BUS_SERVICES:-}" ]] || { echo "$DESKTOP_BUS_CONF"; return; }
    local dir="$DESKTOP_TMP/bus-services" f
    mkdir -p "$dir"
    for f in /usr/share/dbus-1/services/*.service; do
        [[ -e "$f" ]] || continue
        case "${f##*/}" in org.freedesktop.portal.* | org.freedesktop.impl.portal.*) continue ;; esac
        ln -sf "$f" "$dir/"
    done
    sed "s|</busconfig>|  <servicedir>$dir</servicedir>\n</busconfig>|" "$DESKTOP_BUS_CONF" >"$DESKTOP_TMP/bus-services.conf"
    echo "$DESKTOP_TMP/bus-services.conf"
}
desktop_bus_daemon() {
    dbus-daemon --config-file="$(desktop_bus_config)" --nofork --nopidfile --address="unix:path=$1" \
        >>"$DESKTOP_TMP/bus.log" 2>&1 &
    DESKTOP_LAST_BUS_PID=$!
    DESKTOP_PIDS+=($!)
    desktop_wait 100 test -S "$1" || { desktop_log "dbus-daemon did not start"; return 1; }
}

# Stops one service started above (by its pid) and waits for it to end.
desktop_kill() {
    kill "$1" 2>/dev/null
    for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
    return 0
}

desktop_tray_ready() {
    # trayer maps its panel once it owns the tray selection
    xwininfo -root -tree 2>/dev/null | grep -q '"panel": ("panel" "trayer")'
}

desktop_stop() {
    local pid
    for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${DESKTOP_PIDS[i]}
        kill "$pid" 2>/dev/null
    done
    for pid in "${DESKTOP_PIDS[@]}"; do
        for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    DESKTOP_PIDS=()
    [[ -n "$DESKTOP_TMP" && -d "$DESKTOP_TMP" ]] && rm -rf "$DESKTOP_TMP"
    DESKTOP_TMP=""
}

desktop_main() {
    local new=0 size=1024x768
    while [[ $# -gt 0 ]]; do
        case "$1" in
        --new) new=1; shift ;;
        --size) size="$2"; shift 2 ;;
        --tray) DESKTOP_TRAY_EDGE="${2%%,*}"; [[ "$2" == *,* ]] && DESKTOP_TRAY_ALIGN="${2#*,}"; shift 2 ;;
        --sound) DESKTOP_SOUND="$2"; shift 2 ;;
        --) shift; break ;;
        -*) desktop_log "unknown option $1"; return 2 ;;
        *) break ;;
        esac
    done
    [[ $# -gt 0 ]] || { echo "usage: $0 [--new] [--size WxH] [--tray EDGE[,ALIGN]] [--sound SERVER] command [args...]" >&2; return 2; }
    if [[ $new -eq 0 && -n "${DISPLAY:-}" ]] && xwininfo -root >/dev/null 2>&1; then
        exec "$@"
    fi
    trap desktop_stop EXIT
    trap 'exit 130' INT TERM
    desktop_start "$size" || return 1
    desktop_log "a desktop of our own is up on $DISPLAY (sound: $PULSE_SERVER)"
    desktop_log "to look at it:  import -window root -display $DISPLAY shot.png"
    desktop_log "to use it:      DISPLAY=$DISPLAY xdotool mousemove X Y;  PULSE_SERVER=$PULSE_SERVER pactl get-sink-volume @DEFAULT_SINK@"
    "$@"
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
    desktop_main "$@"
    exit $?
fi
