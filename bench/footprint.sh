#!/usr/bin/env bash
# Footprint of wendrel next to a floor -- a bare Xlib client that only docks
# a 16 x 16 icon (bench/baretray.c) -- and to the tray volume utilities that
# Debian packages, measured in one run on the same self-contained desktop
# (Xvfb, trayer, PulseAudio with a null sink; see scripts/desktop.sh):
#   - launch -> icon shown in the tray: bench/traywatch.c starts the program
#     itself and follows the tray's windows with X events down to the icon's
#     MapNotify, so launch and docking are timed in one process.  The
#     median of LAUNCHES launches a program (10 unless set), interleaved
#     between the programs, after one untimed launch each; wendrel and the
#     floor also with the sound server stopped (SIGSTOP), as a hung one is
#   - memory after start-up and 10 wheel notches: RSS, PSS and private
#     memory (Private_Clean + Private_Dirty) from /proc/PID/smaps_rollup.
#     PSS moves with whatever else maps the same libraries; private memory
#     is the program's own, the stable figure
#   - CPU time and wake-ups (context switches of all its threads) over 20 s
#     idle, the pointer away from it
#   - CPU time for 100 wheel notches over its icon, 50 up from silence and
#     50 down again, and the sound server's CPU time over the same notches
#     (the floor's row shows what the server takes when nobody asks it)
#   - wendrel's input with a hung sound server: hover, a hot key and the
#     wheel, each timed by traywatch from the input to the level window
#     showing or hiding, with the server live and then stopped; once the
#     server runs again, the level its last step reached must be the level
#     the same steps reached with a live server
#   - wendrel against a hostile sound server: the fake one of the
#     hostile-server tests (tests/e2e/hostile/fakepulse.py) floods it with
#     80,000 server events a second, and then also stops reading it.  In
#     each phase PROBES hovers are timed by traywatch from the pointer
#     onto the icon to the level window, and resident memory (VmRSS) is
#     sampled every quarter second; the most it reached is the figure
#   - wendrel as a status-notifier item (no XEmbed tray, a session bus of
#     its own with a small watcher, tests/e2e/sni/sni.py): launch -> the
#     item registered with the watcher (median of LAUNCHES), memory after
#     10 notches scrolled by a host, CPU and wake-ups over the idle time,
#     with an idle X client beside it as trayer is in the runs above;
#     measured where dbus-daemon and Debian's python3-dbus are installed
#   - the item under a bus flood: a peer calls Scroll (INT_MAX and INT_MIN
#     by turns), then GetAll, 10,000 times a second for FLOOD_SECONDS (10
#     unless set) asking no answers; then the time the item takes to answer
#     its next call, and the sink writes the Scroll flood made
# Prints markdown tables.
#
#   bench/footprint.sh [--check] [path/to/wendrel]
#   DPI=192 bench/footprint.sh ...   the same on a desktop scaled to 2x
#   SMAPS=/tmp/m bench/footprint.sh ...   also keeps /proc/PID/smaps of each measured process
#     --check  wendrel and the floor only, then each goal next to its figure;
#              exits 1 when one is missed.  Timings on a shared machine are
#              noisy: this is a benchmark to read, not a test to gate on.
#
# The others come from Debian:  apt-get install pasystray pnmixer volumeicon-alsa
# (a program that is not installed is left out of the table).  traywatch
# needs libx11-dev and libxtst-dev, perf gives exact CPU counts where the
# kernel lets it (linux-perf), else /proc is read.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
CHECK=0
if [[ "${1:-}" == --check ]]; then CHECK=1; shift; fi
BIN="$(realpath "${1:-$ROOT/build/release/app/wendrel}")"
IDLE_SECONDS="${IDLE_SECONDS:-20}"
LAUNCHES="${LAUNCHES:-10}"
PROBES=10        # rounds of hover, hot key and wheel, live and stopped
PROBE_NOTCHES=2  # wheel notches in each wheel probe
HOT_KEY=alt+KP_Add

# shellcheck source-path=SCRIPTDIR source=../scripts/desktop.sh
. "$ROOT/scripts/desktop.sh"
PID=""
PULSE_STOPPED=0
pulse_stop() { kill -STOP "$DESKTOP_PULSE_PID"; PULSE_STOPPED=1; }
pulse_go() { kill -CONT "$DESKTOP_PULSE_PID"; PULSE_STOPPED=0; }
cleanup() {
    [[ $PULSE_STOPPED == 1 ]] && pulse_go
    [[ -n "$PID" ]] && kill -9 "$PID" 2>/dev/null
    desktop_stop
}
trap cleanup EXIT
trap 'exit 1' INT TERM

[[ "$LAUNCHES" =~ ^[1-9][0-9]*$ ]] || { echo "footprint: LAUNCHES must be a whole number, not \"$LAUNCHES\"" >&2; exit 2; }
[[ -x "$BIN" ]] || { echo "footprint: no program at $BIN" >&2; exit 1; }
for tool in cc xdotool; do
    command -v "$tool" >/dev/null || { echo "footprint: missing $tool (scripts/deps.sh all)" >&2; exit 1; }
done

desktop_start 1024x768 || exit 1
# DPI=192 runs everything on a desktop scaled to 2x (Xft.dpi, as desktops set
# it): the level window, its skin and the icon's pictures at that scale.
[[ -n "${DPI:-}" ]] && echo "Xft.dpi: $DPI" | xrdb -merge
LOG="$DESKTOP_TMP/programs.log"
WATCH="$DESKTOP_TMP/traywatch"
BARE="$DESKTOP_TMP/baretray"
if ! cc -O2 -o "$WATCH" "$HERE/traywatch.c" -lX11 -lXtst || ! cc -O2 -o "$BARE" "$HERE/baretray.c" -lX11; then
    echo "footprint: cannot build traywatch and baretray (libx11-dev, libxtst-dev)" >&2; exit 1
fi
PANEL="$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')"
[[ -n "$PANEL" ]] || { echo "footprint: no tray panel" >&2; exit 1; }

# ---- figures -------------------------------------------------------------

# Of a list of numbers: the median, and the smallest and largest ("-" for none).
median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[++n] = $1}
    END {if (!n) print "-"; else printf "%.1f\n", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2}'; }
spread() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[++n] = $1} END {if (n) printf "%.1f–%.1f\n", v[1], v[n]}'; }
memory_kib() { # "rss pss private" of the process, KiB
    # SMAPS=prefix keeps each measured process's smaps, to see where it goes.
    [[ -n "${SMAPS:-}" ]] && cp /proc/"$1"/smaps "$SMAPS.$1"
    awk '/^Rss:/ {r = $2} /^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {q += $2} END {print r, p, q}' \
        /proc/"$1"/smaps_rollup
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
# CPU milliseconds and context switches of all the threads of each process
# while the command runs: one line "ms switches" a pid, in order.  perf
# counts them per thread in the kernel; without perf, the per-thread
# counters in /proc are summed (a thread that ends meanwhile then takes its
# share away).
count_during() { # count_during "pid..." command...
    local pids pid i
    read -r -a pids <<<"$1"; shift
    if [[ "$HAVE_PERF" == 1 ]]; then
        local perfs=()
        for i in "${!pids[@]}"; do
            perf stat -e task-clock,context-switches -x, -o "$DESKTOP_TMP/perf.$i" -p "${pids[i]}" >/dev/null 2>&1 &
            perfs+=($!)
        done
        sleep 0.3  # perf attaches
        "$@"
        kill -INT "${perfs[@]}" 2>/dev/null
        wait "${perfs[@]}" 2>/dev/null
        for i in "${!pids[@]}"; do
            awk -F, '/task-clock/ {ms = ($1 ~ /^[0-9.]+$/) ? $1 : 0} /context-switches/ {cs = ($1 ~ /^[0-9]+$/) ? $1 : 0}
                     END {printf "%.1f %d\n", ms, cs}' "$DESKTOP_TMP/perf.$i"
        done
    else
        local c0=() s0=()
        for pid in "${pids[@]}"; do c0+=("$(cpu_ns "$pid")"); s0+=("$(switches "$pid")"); done
        "$@"
        for i in "${!pids[@]}"; do
            awk -v a="${c0[i]}" -v b="$(cpu_ns "${pids[i]}")" -v s="$(($(switches "${pids[i]}") - s0[i]))" \
                'BEGIN {printf "%.1f %d\n", (b - a) / 1e6, s}'
        done
    fi
}
volume_word() { pactl get-sink-volume @DEFAULT_SINK@ | awk '{for (i = 1; i <= NF; i++) if ($i == "front-right:") print $(i+1)}'; }
percent() { awk -v w="$1" 'BEGIN {if (w == "") print "?"; else printf "%d %%\n", w * 100 / 65536 + 0.5}'; }
version_of() { dpkg-query -W -f '${Version}' "$1" 2>/dev/null || echo "-"; }
icon_centre() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x + int(w / 2), y + int(h / 2)}'; }
pointer_away() { xdotool mousemove 100 100; }
sleep_idle() { sleep "$IDLE_SECONDS"; }
notches() { xdotool click --repeat "$1" --delay 15 "$2"; sleep 0.5; }

# ---- the programs --------------------------------------------------------

LABELS=() VERSIONS=() COMMANDS=()
program() { # program label version command...: the command as one line of quoted words
    LABELS+=("$1"); VERSIONS+=("$2"); shift 2
    COMMANDS+=("$(printf '%q ' "$@")")
}
program "floor: bare Xlib icon" "-" "$BARE"
program wendrel "$(git -C "$ROOT" describe --always --dirty 2>/dev/null || echo -)" "$BIN"
if [[ $CHECK == 0 ]]; then
    command -v pasystray >/dev/null && program pasystray "$(version_of pasystray)" pasystray --no-notify
    command -v pnmixer >/dev/null && program pnmixer "$(version_of pnmixer)" pnmixer
    command -v volumeicon >/dev/null && program volumeicon-alsa "$(version_of volumeicon-alsa)" volumeicon
fi
FLOOR=0 WENDREL=1
command_of() { eval "CMD=(${COMMANDS[$1]})"; }

# One launch, the program ended once its icon shows: milliseconds, or
# nothing when it showed none.
launch_ms() { # launch_ms index [timeout-ms]
    local CMD out; command_of "$1"
    out="$("$WATCH" dock "$PANEL" --stop --timeout "${2:-10000}" -- "${CMD[@]}" 2>>"$LOG")"
    awk '{print $2}' <<<"$out"
}

# ---- launch -> icon shown, interleaved -----------------------------------

declare -A DOCK=() DOCK_FAILED=()
ACTIVE=()
for i in "${!LABELS[@]}"; do
    pointer_away
    if [[ -n "$(launch_ms "$i" 20000)" ]]; then
        ACTIVE+=("$i")
    else
        echo "footprint: ${LABELS[i]} showed no icon in the tray; left out" >&2
        [[ $i == "$WENDREL" || $i == "$FLOOR" ]] && { tail -5 "$LOG" >&2; exit 1; }
    fi
    sleep 0.5
done
VARIANTS=()
for i in "${ACTIVE[@]}"; do
    VARIANTS+=("$i live")
    [[ $i == "$WENDREL" || $i == "$FLOOR" ]] && VARIANTS+=("$i stopped")
done
echo "footprint: $LAUNCHES launches each of ${#VARIANTS[@]} kinds, interleaved" >&2
for ((r = 0; r < LAUNCHES; r++)); do
    for ((k = 0; k < ${#VARIANTS[@]}; k++)); do
        v="${VARIANTS[(k + r) % ${#VARIANTS[@]}]}"
        read -r i mode <<<"$v"
        [[ $mode == stopped ]] && pulse_stop
        ms="$(launch_ms "$i")"
        [[ $mode == stopped ]] && { pulse_go; sleep 0.3; }
        if [[ -n "$ms" ]]; then DOCK[$v]+="$ms "; else DOCK_FAILED[$v]=$((${DOCK_FAILED[$v]:-0} + 1)); fi
        sleep 0.4
    done
done
dock_figure() { # median (min–max), and how many launches showed no icon
    local v=$1 failed=${DOCK_FAILED[$1]:-0}
    [[ -n "${DOCK[$v]:-}" ]] || { echo "no icon in $LAUNCHES launches"; return; }
    printf '%s (%s)' "$(median <<<"${DOCK[$v]}")" "$(spread <<<"${DOCK[$v]}")"
    [[ $failed == 0 ]] || printf ', %d of %d showed none' "$failed" "$LAUNCHES"
    echo
}

# ---- wendrel's input, live and with the sound server stopped -------------

declare -A PROBE=() PROBE_FAILED=()
probe_rounds() { # probe_rounds icon mode
    local icon=$1 mode=$2 r kind args out
    for ((r = 0; r < PROBES; r++)); do
        for kind in hover hotkey wheel; do
            args=()
            [[ $kind == hotkey ]] && args=("$HOT_KEY")
            [[ $kind == wheel ]] && args=("$PROBE_NOTCHES")
            out="$("$WATCH" "$kind" "$icon" "${args[@]}" 2>>"$LOG")"
            if [[ -n "$out" ]]; then PROBE[$kind $mode]+="${out%% *} "
            else PROBE_FAILED[$kind $mode]=$((${PROBE_FAILED[$kind $mode]:-0} + 1)); fi
        done
    done
}
probe_figure() {
    local failed=${PROBE_FAILED[$1]:-0}
    [[ -n "${PROBE[$1]:-}" ]] && printf '%s (%s)' "$(median <<<"${PROBE[$1]}")" "$(spread <<<"${PROBE[$1]}")"
    [[ $failed == 0 ]] || printf ', %d of %d timed out' "$failed" "$PROBES"
    echo
}
LEVEL_LIVE="" LEVEL_STOPPED=""
hung_server() { # hung_server icon: every input timed live, then with the server stopped
    local icon=$1
    pactl set-sink-volume @DEFAULT_SINK@ 0; sleep 0.5
    probe_rounds "$icon" live
    sleep 0.5
    LEVEL_LIVE="$(volume_word)"
    pactl set-sink-volume @DEFAULT_SINK@ 0; sleep 0.5
    pulse_stop
    probe_rounds "$icon" stopped
    pulse_go
    sleep 1  # the server catches up with what waited for it
    LEVEL_STOPPED="$(volume_word)"
}

# ---- memory, idle and the wheel, one program at a time -------------------

ROWS=()
measure() { # measure index
    local i=$1 CMD pid ms icon x y
    command_of "$i"
    pactl set-sink-volume @DEFAULT_SINK@ 0
    pointer_away
    read -r pid ms icon < <("$WATCH" dock "$PANEL" --timeout 20000 -- "${CMD[@]}" 2>>"$LOG")
    if [[ -z "${icon:-}" ]]; then
        echo "footprint: ${LABELS[i]} showed no icon in the tray this time; left out" >&2
        return
    fi
    PID=$pid
    echo "footprint: ${LABELS[i]}: pid $pid, icon $icon" >&2
    sleep 2
    read -r x y < <(icon_centre "$icon")
    xdotool mousemove "$x" "$y"; sleep 0.3
    notches 10 4
    pointer_away; sleep 1
    local rss pss private
    read -r rss pss private < <(memory_kib "$pid")

    local idle_ms wakeups
    read -r idle_ms wakeups < <(count_during "$pid" sleep_idle)

    pactl set-sink-volume @DEFAULT_SINK@ 0; sleep 0.5
    xdotool mousemove "$x" "$y"; sleep 0.5
    local up_ms up_sound down_ms down_sound v1 v2
    { read -r up_ms _; read -r up_sound _; } < <(count_during "$pid $DESKTOP_PULSE_PID" notches 50 4)
    v1="$(volume_word)"
    { read -r down_ms _; read -r down_sound _; } < <(count_during "$pid $DESKTOP_PULSE_PID" notches 50 5)
    v2="$(volume_word)"
    pointer_away
    local wheel_ms sound_ms
    wheel_ms="$(awk -v a="$up_ms" -v b="$down_ms" 'BEGIN {printf "%.1f", a + b}')"
    sound_ms="$(awk -v a="$up_sound" -v b="$down_sound" 'BEGIN {printf "%.1f", a + b}')"

    [[ $i == "$WENDREL" ]] && { sleep 0.5; hung_server "$icon"; }

    kill "$pid" 2>/dev/null
    for ((k = 0; k < 30; k++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null; PID=""
    local stopped="-"
    [[ $i == "$WENDREL" || $i == "$FLOOR" ]] && stopped="$(dock_figure "$i stopped")"
    ROWS+=("| ${LABELS[i]} | ${VERSIONS[i]} | $(dock_figure "$i live") | $stopped | $rss | $pss | $private | $idle_ms | $wakeups | $wheel_ms | $sound_ms | 0 → $(percent "$v1") → $(percent "$v2") |")
    declare -g "FIG_${i}_private=$private" "FIG_${i}_wheel=$wheel_ms" "FIG_${i}_wakeups=$wakeups"
    sleep 1
}

HAVE_PERF=0
perf stat -e task-clock -x, -o /dev/null -- true >/dev/null 2>&1 && HAVE_PERF=1
for i in "${ACTIVE[@]}"; do measure "$i"; done

# What the watcher had to say (a program that would not end, a probe that
# timed out), once each.
grep '^traywatch:' "$LOG" | sort | uniq -c >&2

# ---- wendrel against a hostile sound server ------------------------------

# Its own fake server and its own launch of wendrel: a flood of server
# events, then the same server no longer reading.  Its address space is
# bounded, so that a program that grows without end fails here instead of
# taking the machine's memory.
declare -A HOSTILE_HOVER=() HOSTILE_FAILED=() HOSTILE_RSS=()
HOSTILE_RATE=80000
hostile_phase() { # hostile_phase icon pid phase: PROBES hovers timed, memory sampled meanwhile
    local icon=$1 pid=$2 phase=$3 r out sampler file="$DESKTOP_TMP/hostile-rss.$3"
    (while kill -0 "$pid" 2>/dev/null; do awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null; sleep 0.25; done) \
        >"$file" &
    sampler=$!
    sleep 2  # the phase under way
    for ((r = 0; r < PROBES; r++)); do
        out="$("$WATCH" hover "$icon" 2>>"$LOG")"
        if [[ -n "$out" ]]; then HOSTILE_HOVER[$phase]+="${out%% *} "
        else HOSTILE_FAILED[$phase]=$((${HOSTILE_FAILED[$phase]:-0} + 1)); fi
    done
    kill "$sampler" 2>/dev/null; wait "$sampler" 2>/dev/null
    HOSTILE_RSS[$phase]="$(sort -n "$file" | tail -1)"
}
hostile_measure() {
    local fake="$ROOT/tests/e2e/hostile/fakepulse.py" sock="$DESKTOP_TMP/hostile.sock" flog="$DESKTOP_TMP/hostile.log"
    [[ -x /usr/bin/python3 && -f "$fake" ]] || { echo "footprint: no python3: the hostile server is not measured" >&2; return; }
    /usr/bin/python3 "$fake" --unix "$sock" --log "$flog" --flood-server-events "$HOSTILE_RATE" 2>>"$LOG" &
    local fpid=$!
    DESKTOP_PIDS+=("$fpid")
    desktop_wait 50 grep -q '^listening' "$flog" || { echo "footprint: the hostile server did not start" >&2; return; }
    pointer_away
    local pid ms icon
    read -r pid ms icon < <(PULSE_SERVER="unix:$sock" "$WATCH" dock "$PANEL" --timeout 20000 -- "$BIN" 2>>"$LOG")
    [[ -n "${icon:-}" ]] || { echo "footprint: wendrel showed no icon with the hostile server" >&2; desktop_kill "$fpid"; return; }
    PID=$pid
    prlimit --pid "$pid" --as=$((2 << 30)) 2>/dev/null
    if desktop_wait 100 grep -q '^flood' "$flog"; then
        hostile_phase "$icon" "$pid" flooding
        kill -USR1 "$fpid"
        desktop_wait 50 grep -q '^stopped reading' "$flog" && hostile_phase "$icon" "$pid" "no longer reading"
    else
        echo "footprint: wendrel never asked the hostile server for its sink" >&2
    fi
    kill -0 "$pid" 2>/dev/null || echo "footprint: wendrel ended under the hostile server" >&2
    desktop_kill "$pid"; PID=""
    desktop_kill "$fpid"
}
hostile_figure() { # memory and hover of a phase, as two table cells
    local failed=${HOSTILE_FAILED[$1]:-0} hover=""
    [[ -n "${HOSTILE_HOVER[$1]:-}" ]] && hover="$(median <<<"${HOSTILE_HOVER[$1]}") ($(spread <<<"${HOSTILE_HOVER[$1]}"))"
    [[ $failed == 0 ]] || hover+=", $failed of $PROBES timed out"
    echo "${HOSTILE_RSS[$1]:--} | ${hover:--}"
}
hostile_table() {
    [[ ${#HOSTILE_RSS[@]} -gt 0 ]] || return 0
    echo
    echo "| wendrel, $HOSTILE_RATE server events/s from a fake server | most RSS (KiB) | pointer onto the icon → window shown, median (min–max) ms |"
    echo "|---|---:|---:|"
    local phase
    for phase in flooding "no longer reading"; do echo "| $phase | $(hostile_figure "$phase") |"; done
}
hostile_goals() { # memory under 16 MiB, and hover within 50 ms, in both phases
    local phase most hover ok
    for phase in flooding "no longer reading"; do
        most=${HOSTILE_RSS[$phase]:-}
        ok=0; [[ -n "$most" ]] && holds "$most < 16384" && ok=1
        goal "resident memory, hostile server ($phase)" "${most:-?} KiB" "< 16 MiB (16384 KiB)" "$ok"
        hover="$(median <<<"${HOSTILE_HOVER[$phase]:-}")"
        ok=0; [[ $hover != - && -z "${HOSTILE_FAILED[$phase]:-}" ]] && holds "$hover <= 50" && ok=1
        goal "hover → level window, hostile server ($phase), median" "$hover ms" "≤ 50 ms, none timed out" "$ok"
    done
}
hostile_measure

# ---- wendrel as a status-notifier item -----------------------------------

SNI_ROW=""
SNI_PY=(/usr/bin/python3 "$ROOT/tests/e2e/sni/sni.py")
sni_registered_ms() { # launches wendrel, waits for its registration: "pid ms"
    local before start pid i
    before=$(grep -c '^registered' "$SNI_LOG")
    start=$EPOCHREALTIME
    "$BIN" >>"$LOG" 2>&1 &
    pid=$!
    for ((i = 0; i < 100; i++)); do
        (($(grep -c '^registered' "$SNI_LOG") > before)) && break
        sleep 0.05
    done
    awk -v a="$start" -v n="$before" '/^registered/ && ++k > n {printf "%.1f\n", ($3 - a) * 1000; exit}' "$SNI_LOG" |
        { read -r ms && echo "$pid $ms" || echo "$pid -"; }
}
sni_measure() {
    if [[ ! -x /usr/bin/python3 ]] || ! /usr/bin/python3 -c 'import dbus, gi.repository.GLib' 2>/dev/null ||
        ! command -v dbus-daemon >/dev/null; then
        echo "footprint: no dbus-daemon or python3-dbus: the status-notifier item is not measured" >&2
        return
    fi
    desktop_start_bus || return
    SNI_LOG="$DESKTOP_TMP/watcher.log"
    : >"$SNI_LOG"
    "${SNI_PY[@]}" watcher "$SNI_LOG" 2>>"$LOG" &
    DESKTOP_PIDS+=($!)
    desktop_wait 100 grep -q '^watcher' "$SNI_LOG" || return
    # No XEmbed tray: the icon becomes the item.  Another X client stays,
    # as on any desktop (trayer was one): without it the X libraries' pages
    # would count as wendrel's private memory only because no one else
    # happens to map them here.  It is an idle window of x11-utils that,
    # like trayer, maps both X libraries wendrel maps (libX11 and libXext).
    # xprop, which maps only libX11 and touches little of it, left about
    # 200 KiB of those pages to wendrel alone.
    xmessage -geometry -0-0 "a neighbour" >/dev/null 2>&1 &
    DESKTOP_PIDS+=($!)
    desktop_kill "$DESKTOP_TRAY_PID"
    local k pid ms times=()
    for ((k = 0; k <= LAUNCHES; k++)); do
        read -r pid ms < <(sni_registered_ms)
        ((k > 0)) && times+=("$ms")  # the first launch warms the caches, untimed
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
    done
    pactl set-sink-volume @DEFAULT_SINK@ 0
    read -r pid ms < <(sni_registered_ms)
    PID=$pid
    sleep 1
    # 120 a notch, up positive, as Qt's hosts send it (a host counting in
    # ones means up by a negative delta, as GTK does).
    for ((k = 0; k < 10; k++)); do "${SNI_PY[@]}" scroll 120 2>>"$LOG"; done
    sleep 2  # the level window has hidden again
    local rss pss private idle_ms wakeups
    read -r rss pss private < <(memory_kib "$pid")
    read -r idle_ms wakeups < <(count_during "$pid" sleep_idle)
    local level; level="$(volume_word)"
    sni_flood
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; PID=""
    local reg; reg="$(median <<<"${times[*]}") ($(spread <<<"${times[*]}"))"
    SNI_ROW="| wendrel as a status-notifier item | $reg | $rss | $pss | $private | $idle_ms | $wakeups | 0 → $(percent "$level") |"
    declare -g SNI_PRIVATE=$private SNI_WAKEUPS=$wakeups
}
# A hostile peer's flood of calls; what counts is how soon the item answers
# the call after it.  Sets SNI_FLOOD (method: ms, ...), SNI_FLOOD_WORST (ms)
# and SNI_FLOOD_WRITES.
sni_flood() {
    local seconds="${FLOOD_SECONDS:-10}" method sent ms sub worst=0 text=""
    pactl subscribe >"$DESKTOP_TMP/flood-events.log" 2>/dev/null &
    sub=$!
    sleep 0.3
    for method in Scroll GetAll; do
        read -r _ sent _ ms < <("${SNI_PY[@]}" flood "$method" "$seconds" 10000 2>>"$LOG")
        [[ "$method" == Scroll ]] && { sleep 0.5; kill "$sub" 2>/dev/null; wait "$sub" 2>/dev/null; }
        ms="${ms:-99999}"
        ((ms > worst)) && worst=$ms
        text+="${text:+, }$method ${ms} ms (${sent:-?} calls)"
    done
    declare -g SNI_FLOOD="$text" SNI_FLOOD_WORST=$worst
    declare -g SNI_FLOOD_WRITES; SNI_FLOOD_WRITES=$(grep -c "'change' on sink" "$DESKTOP_TMP/flood-events.log")
    echo "bus flood, ${seconds} s at 10,000 calls/s: next call answered after $text; $SNI_FLOOD_WRITES sink writes" >&2
    sleep 2  # the level window has hidden again
}
sni_measure

cpu_model() { awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo; }
echo
echo "| program | version | launch → icon shown, median (min–max) ms | same, sound server stopped, ms | RSS (KiB) | PSS (KiB) | private (KiB) | CPU, ${IDLE_SECONDS} s idle (ms) | wake-ups, ${IDLE_SECONDS} s idle | CPU, 100 wheel notches (ms) | sound server CPU, same notches (ms) | sink (right) over the notches |"
echo "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
printf '%s\n' "${ROWS[@]}"
echo
echo "| wendrel's input, timed to the level window | live sound server, median (min–max) ms | sound server stopped, median (min–max) ms |"
echo "|---|---:|---:|"
echo "| pointer onto the icon → window shown | $(probe_figure "hover live") | $(probe_figure "hover stopped") |"
echo "| hot key ($HOT_KEY), then onto the icon → shown | $(probe_figure "hotkey live") | $(probe_figure "hotkey stopped") |"
echo "| $PROBE_NOTCHES wheel notches, then onto the window → hidden | $(probe_figure "wheel live") | $(probe_figure "wheel stopped") |"
echo
echo "Level written once the stopped server ran again: $LEVEL_STOPPED ($(percent "$LEVEL_STOPPED")); the same $((PROBES * (1 + PROBE_NOTCHES))) steps with a live server: $LEVEL_LIVE ($(percent "$LEVEL_LIVE"))."
if [[ -n "$SNI_ROW" ]]; then
    echo
    echo "| with no XEmbed tray | launch → item registered with the watcher, median (min–max) ms | RSS (KiB) | PSS (KiB) | private (KiB) | CPU, ${IDLE_SECONDS} s idle (ms) | wake-ups, ${IDLE_SECONDS} s idle | sink (right) after 10 scrolled notches |"
    echo "|---|---:|---:|---:|---:|---:|---:|---|"
    echo "$SNI_ROW"
fi
hostile_table
echo
echo "$LAUNCHES launches a program, interleaved; memory after start-up and 10 notches (smaps_rollup; private = Private_Clean + Private_Dirty)."
echo "CPU time and context switches counted by $([[ $HAVE_PERF == 1 ]] && echo "perf stat (task-clock, context-switches)" || echo "/proc/<pid>/task/*/{schedstat,status}"), all threads."
echo "Xvfb 1024x768x24, trayer $(version_of trayer), PulseAudio $(pulseaudio --version 2>/dev/null | awk '{print $2}') with a null sink; $(nproc) cores, $(cpu_model); $(date -u +%Y-%m-%d)."

[[ $CHECK == 1 ]] || exit 0

# ---- goals ----------------------------------------------------------------

MISSED=0
goal() { # goal figure-text goal-text met(0/1)
    local verdict=met
    [[ $4 == 1 ]] || { verdict=MISSED; MISSED=$((MISSED + 1)); }
    echo "| $1 | $2 | $3 | $verdict |"
}
holds() { awk "BEGIN {exit !($1)}"; }
# The input of a program whose sound server hangs stays as fast as with a
# live one: within a fifth and a millisecond of it, which noise stays inside
# and a call that waits on the server does not.
as_fast() { # as_fast label key-stopped key-live(median list) failed-count
    local label=$1 stopped live failed=$4
    stopped="$(median <<<"${2}")"; live="$(median <<<"${3}")"
    local bound; bound="$(awk -v l="$live" 'BEGIN {printf "%.1f", l * 1.2 + 1}')"
    local ok=0
    [[ $failed == 0 && $stopped != - && $live != - ]] && holds "$stopped <= $bound" && ok=1
    local text="$stopped ms"
    [[ $failed == 0 ]] || text="$failed timed out"
    goal "$label" "$text" "≤ 1.2 × $live ms (live) + 1 = $bound ms" "$ok"
}

echo
echo "| goal | figure | target | |"
echo "|---|---:|---|---|"
floor_ms="$(median <<<"${DOCK[$FLOOR live]:-}")"
wendrel_ms="$(median <<<"${DOCK[$WENDREL live]:-}")"
bound="$(awk -v f="$floor_ms" 'BEGIN {printf "%.1f", f * 1.4}')"
ok=0; [[ $wendrel_ms != - && -z "${DOCK_FAILED[$WENDREL live]:-}" ]] && holds "$wendrel_ms <= $bound" && ok=1
goal "launch → icon shown, median" "$wendrel_ms ms" "≤ 1.4 × $floor_ms ms (floor) = $bound ms" "$ok"
as_fast "launch → icon shown, sound server stopped, median" "${DOCK[$WENDREL stopped]:-}" "${DOCK[$WENDREL live]:-}" \
    "${DOCK_FAILED[$WENDREL stopped]:-0}"
as_fast "hover → level window, sound server stopped, median" "${PROBE[hover stopped]:-}" "${PROBE[hover live]:-}" \
    "${PROBE_FAILED[hover stopped]:-0}"
as_fast "hot key, then hover → window, server stopped, median" "${PROBE[hotkey stopped]:-}" "${PROBE[hotkey live]:-}" \
    "${PROBE_FAILED[hotkey stopped]:-0}"
as_fast "wheel, then onto window → hidden, server stopped, median" "${PROBE[wheel stopped]:-}" "${PROBE[wheel live]:-}" \
    "${PROBE_FAILED[wheel stopped]:-0}"
ok=0; [[ -n "$LEVEL_STOPPED" && "$LEVEL_STOPPED" == "$LEVEL_LIVE" ]] && ok=1
goal "level written once the stopped server runs again" "${LEVEL_STOPPED:-none} ($(percent "$LEVEL_STOPPED"))" \
    "= ${LEVEL_LIVE:-?}, the same steps live" "$ok"
private="$(eval echo "\${FIG_${WENDREL}_private:-}")"
ok=0; [[ -n "$private" ]] && holds "$private <= 1024" && ok=1
goal "private memory after start-up and 10 notches" "${private:-?} KiB" "≤ 1.0 MiB (1024 KiB)" "$ok"
# The floor's icon receives the same notches and does nothing with them: what
# a notch costs any client of this desktop (its wake-up, the X server's
# events) is in its figure, measured in the same run.
wheel="$(eval echo "\${FIG_${WENDREL}_wheel:-}")"
floor_wheel="$(eval echo "\${FIG_${FLOOR}_wheel:-}")"
ok=0 bound="?"
if [[ -n "$floor_wheel" ]]; then
    bound="$(awk -v f="$floor_wheel" 'BEGIN {printf "%.1f", f * 2}')"
    [[ -n "$wheel" ]] && holds "$wheel <= $bound" && ok=1
fi
goal "client CPU for 100 wheel notches" "${wheel:-?} ms" "≤ 2 × ${floor_wheel:-?} ms (floor) = $bound ms" "$ok"
wakeups="$(eval echo "\${FIG_${WENDREL}_wakeups:-}")"
ok=0; [[ "$wakeups" == 0 ]] && ok=1
goal "wake-ups over ${IDLE_SECONDS} s idle" "${wakeups:-?}" "0" "$ok"
if [[ -n "$SNI_ROW" ]]; then
    ok=0; [[ -n "${SNI_PRIVATE:-}" ]] && holds "$SNI_PRIVATE <= 1024" && ok=1
    goal "private memory as a status-notifier item" "${SNI_PRIVATE:-?} KiB" "≤ 1.0 MiB (1024 KiB)" "$ok"
    ok=0; [[ "${SNI_WAKEUPS:-}" == 0 ]] && ok=1
    goal "wake-ups over ${IDLE_SECONDS} s idle as a status-notifier item" "${SNI_WAKEUPS:-?}" "0" "$ok"
    ok=0; [[ -n "${SNI_FLOOD_WORST:-}" ]] && holds "$SNI_FLOOD_WORST <= 100" && ok=1
    goal "next bus call answered after a ${FLOOD_SECONDS:-10} s flood at 10,000 calls/s" "${SNI_FLOOD:-?}" "≤ 100 ms" "$ok"
fi
hostile_goals
for bits in 64 32; do
    exe="$(find "$ROOT/build/win$bits/app" -maxdepth 1 -iname wendrel.exe 2>/dev/null | head -n 1)"
    if [[ -n "$exe" ]]; then
        size=$(stat -c %s "$exe")
        ok=0; ((size <= 200 * 1024)) && ok=1
        goal "Wendrel.exe, $bits-bit" "$((size / 1024)) KiB ($size bytes)" "≤ 200 KiB" "$ok"
    else
        echo "| Wendrel.exe, $bits-bit | not built | ≤ 200 KiB | - |"
    fi
done
echo
echo "goals: $MISSED missed"
((MISSED == 0))
