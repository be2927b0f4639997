#!/usr/bin/env bash
# Footprint of wendrel side by side with the tray volume utilities Debian
# packages, measured in one run on the same self-contained desktop (Xvfb,
# trayer, PulseAudio with a null sink; see scripts/desktop.sh), one program
# at a time:
#   - start-up: from launch to its icon being viewable in the tray
#   - resident memory (VmRSS) two seconds after that
#   - CPU time and wake-ups (context switches of all its threads) over 20 s
#     with the pointer away from it
#   - CPU time for 100 wheel notches over its icon, 50 up from silence and
#     50 down again, so that every one of wendrel's notches is a real step
# Prints a markdown table.
#
#   bench/footprint.sh [path/to/wendrel]
#
# The others come from Debian:  apt-get install pasystray pnmixer volumeicon-alsa
# (a program that is not installed is left out of the table).
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
BIN="$(realpath "${1:-$ROOT/build/app/wendrel}")"
IDLE_SECONDS="${IDLE_SECONDS:-20}"

# shellcheck source=../scripts/desktop.sh
. "$ROOT/scripts/desktop.sh"
PID=""
trap '[[ -n "$PID" ]] && kill -9 "$PID" 2>/dev/null; desktop_stop' EXIT
trap 'exit 1' INT TERM

now_ns() { date +%s%N; }
panel() { xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}'; }
# Windows inside the tray as "id width height absx absy", viewable or not.
tray_windows() {
    xwininfo -id "$(panel)" -tree 2>/dev/null |
        awk '/^ +0x/ { for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+[+-]/) { split($i, g, /[x+-]/); a = $(i+1); sub(/^\+/, "", a); split(a, p, "+"); print $1, g[1], g[2], p[1], p[2] } }'
}
# The largest viewable window in the tray that was not there before; of
# equal ones the innermost (the icon itself, not the tray's frame around it).
new_icon() {
    local before="$1" id w h x y best="" area=0
    while read -r id w h x y; do
        grep -qx "$id" <<<"$before" && continue
        [[ $w -ge 8 && $h -ge 8 ]] || continue
        xwininfo -id "$id" 2>/dev/null | grep -q IsViewable || continue
        if (( w * h >= area )); then area=$((w * h)); best="$id $w $h $x $y"; fi
    done < <(tray_windows)
    [[ -n "$best" ]] && echo "$best"
}
cpu_ns() { # all threads of the process
    local t sum=0 v
    for t in /proc/"$1"/task/*/schedstat; do read -r v _ <"$t" && sum=$((sum + v)); done
    echo "$sum"
}
switches() {
    local t sum=0
    for t in /proc/"$1"/task/*/status; do
        sum=$((sum + $(awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s}' "$t")))
    done
    echo "$sum"
}
# CPU milliseconds and context switches of all the process's threads while
# the given command runs: "ms switches".  perf counts them per thread in
# the kernel; without perf, the per-thread counters in /proc are summed
# (a thread that ends meanwhile then takes its share away).
count_during() { # count_during pid seconds command...: the command ends within the seconds
    local pid=$1 seconds=$2; shift 2
    if [[ "$HAVE_PERF" == 1 ]]; then
        local out="$DESKTOP_TMP/perf.$$"
        perf stat -e task-clock,context-switches -x, -o "$out" -p "$pid" -- sleep "$seconds" >/dev/null 2>&1 &
        local perf_pid=$!
        sleep 0.2
        "$@"
        wait "$perf_pid" 2>/dev/null
        awk -F, '/task-clock/ {ms = ($1 ~ /^[0-9.]+$/) ? $1 : 0} /context-switches/ {cs = ($1 ~ /^[0-9]+$/) ? $1 : 0}
                 END {printf "%.1f %d\n", ms, cs}' "$out"
        rm -f "$out"
    else
        local c0 s0 c1 s1
        c0=$(cpu_ns "$pid"); s0=$(switches "$pid")
        "$@"
        sleep 0.2
        c1=$(cpu_ns "$pid"); s1=$(switches "$pid")
        awk -v a="$c0" -v b="$c1" -v s="$((s1 - s0))" 'BEGIN {printf "%.1f %d\n", (b - a) / 1e6, s}'
    fi
}
rss_kib() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }
right_volume() { pactl get-sink-volume @DEFAULT_SINK@ | awk '{for (i = 1; i <= NF; i++) if ($i == "front-right:") print $(i+1)}'; }
version_of() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null || echo "-"; }

wheel() { # 50 notches up, then 50 down; the sink's right channel after each half
    xdotool click --repeat 50 --delay 15 4
    sleep 0.5
    local up; up=$(right_volume)
    xdotool click --repeat 50 --delay 15 5
    sleep 1
    echo "$up $(right_volume)" >"$DESKTOP_TMP/wheel"
}

ROWS=()
measure() { # measure label version command...
    local label=$1 version=$2; shift 2
    # silence at start: each program reads it, and 50 notches up are 50 steps
    pactl set-sink-volume @DEFAULT_SINK@ 0
    xdotool mousemove 200 200
    local before; before="$(tray_windows | awk '{print $1}')"
    local t0; t0=$(now_ns)
    "$@" >/dev/null 2>&1 &
    PID=$!
    local icon="" i
    for ((i = 0; i < 2000; i++)); do
        icon="$(new_icon "$before")" && break
        kill -0 "$PID" 2>/dev/null || break
        sleep 0.005
    done
    local t1; t1=$(now_ns)
    if [[ -z "$icon" ]]; then
        echo "footprint: $label did not dock an icon; left out" >&2
        kill -9 "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; PID=""
        return
    fi
    local start_ms=$(( (t1 - t0) / 1000000 ))
    sleep 2
    local rss; rss=$(rss_kib "$PID")
    local idle_cpu_ms wakeups
    read -r idle_cpu_ms wakeups < <(count_during "$PID" "$IDLE_SECONDS" true)

    local id w h x y
    read -r id w h x y <<<"$icon"
    echo "footprint: $label docked in ${start_ms} ms as $id, ${w}x${h} at $x,$y" >&2
    xdotool mousemove $((x + w / 2)) $((y + h / 2))
    sleep 1
    local wheel_cpu_ms
    read -r wheel_cpu_ms _ < <(count_during "$PID" 5 wheel)
    local v1 v2
    read -r v1 v2 <"$DESKTOP_TMP/wheel"
    xdotool mousemove 200 200
    kill "$PID" 2>/dev/null
    for ((i = 0; i < 30; i++)); do kill -0 "$PID" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; PID=""
    ROWS+=("| $label | $version | $start_ms | $rss | $idle_cpu_ms | $wakeups | $wheel_cpu_ms | 0 → $v1 → $v2 |")
    sleep 1
}

HAVE_PERF=0
perf stat -e task-clock -x, -o /dev/null -- true >/dev/null 2>&1 && HAVE_PERF=1
[[ -x "$BIN" ]] || { echo "footprint: no program at $BIN" >&2; exit 1; }
desktop_start 1024x768 || exit 1

measure wendrel "$(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo -)" "$BIN"
command -v pasystray >/dev/null && measure pasystray "$(version_of pasystray)" pasystray --no-notify
command -v pnmixer >/dev/null && measure pnmixer "$(version_of pnmixer)" pnmixer
command -v volumeicon >/dev/null && measure volumeicon-alsa "$(version_of volumeicon-alsa)" volumeicon

echo
echo "| program | version | start-up to icon docked (ms) | RSS (KiB) | CPU, ${IDLE_SECONDS} s idle (ms) | wake-ups, ${IDLE_SECONDS} s idle | CPU, 100 wheel notches (ms) | sink (right) over the notches |"
echo "|---|---|---:|---:|---:|---:|---:|---|"
printf '%s\n' "${ROWS[@]}"
echo
echo "CPU time and context switches counted by $([[ $HAVE_PERF == 1 ]] && echo "perf stat (task-clock, context-switches)" || echo "/proc/<pid>/task/*/{schedstat,status}"), all threads."
echo "Xvfb 1024x768x24, trayer, PulseAudio $(pulseaudio --version 2>/dev/null | awk '{print $2}') with a null sink; $(nproc) cores; $(date -u +%Y-%m-%d)."
