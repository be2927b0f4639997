#!/usr/bin/env bash
# What 100 wheel notches over the tray icon cost wendrel, measured as
# bench/footprint.sh makes them (50 up from silence, 50 down, xdotool's
# 15 ms apart, on the same self-contained desktop), in ways that show where
# the cost is rather than only how much:
#
#   bench/wheelcost.sh perf [ROUNDS] [path/to/wendrel]
#       ROUNDS rounds (5 unless set) of the 100 notches, each counted by
#       perf stat on the running program: task-clock, context switches and
#       system calls, and from /proc the voluntary (it slept) and
#       involuntary (it was preempted) switches; then the median of each.
#       Wall figures on a shared machine are noisy: compare programs
#       within one run, or alternate them.
#   bench/wheelcost.sh callgrind [path/to/wendrel]
#       the program under valgrind's callgrind with instrumentation off
#       until the notches start and off again when they end: the
#       instructions of the 100 notches, repeatable from run to run.  The
#       notches come 60 ms apart, so that the slowed program still takes
#       each before the next.  The profile is left in $WHEELCOST_OUT
#       (/tmp/wendrel-wheelcost.callgrind unless set) for
#       callgrind_annotate.  Note that callgrind counts every byte a
#       "rep stosb" stores (glibc's memset for larger blocks) as an
#       instruction.
#
# Needs perf (linux-perf) or valgrind, xdotool, and libx11-dev and
# libxtst-dev for bench/traywatch.c.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
MODE="${1:-}"
case "$MODE" in
perf) ROUNDS="${2:-5}"; BIN="${3:-$ROOT/build/release/app/wendrel}" ;;
callgrind) ROUNDS=1; BIN="${2:-$ROOT/build/release/app/wendrel}" ;;
*) echo "usage: $0 perf [ROUNDS] [wendrel] | callgrind [wendrel]" >&2; exit 2 ;;
esac
[[ "$ROUNDS" =~ ^[1-9][0-9]*$ ]] || { echo "wheelcost: ROUNDS must be a whole number" >&2; exit 2; }
BIN="$(realpath "$BIN")"
[[ -x "$BIN" ]] || { echo "wheelcost: no program at $BIN" >&2; exit 1; }
for tool in cc xdotool "$([[ $MODE == perf ]] && echo perf || echo valgrind)"; do
    command -v "$tool" >/dev/null || { echo "wheelcost: missing $tool" >&2; exit 1; }
done

# shellcheck source-path=SCRIPTDIR source=../scripts/desktop.sh
. "$ROOT/scripts/desktop.sh"
PID=""
cleanup() {
    [[ -n "$PID" ]] && kill -9 "$PID" 2>/dev/null
    desktop_stop
}
trap cleanup EXIT
trap 'exit 1' INT TERM

desktop_start 1024x768 || exit 1
WATCH="$DESKTOP_TMP/traywatch"
cc -O2 -o "$WATCH" "$HERE/traywatch.c" -lX11 -lXtst || { echo "wheelcost: cannot build traywatch" >&2; exit 1; }
PANEL="$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')"
[[ -n "$PANEL" ]] || { echo "wheelcost: no tray panel" >&2; exit 1; }

DELAY=15
CMD=("$BIN")
OUT="${WHEELCOST_OUT:-/tmp/wendrel-wheelcost.callgrind}"
if [[ $MODE == callgrind ]]; then
    rm -f "$OUT"
    CMD=(valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$OUT" "$BIN")
    DELAY=60
fi

volume_word() { pactl get-sink-volume @DEFAULT_SINK@ | awk '{for (i = 1; i <= NF; i++) if ($i == "front-right:") print $(i+1)}'; }
switches() { awk '/^voluntary_ctxt_switches/ {v = $2} /^nonvoluntary_ctxt_switches/ {n = $2} END {print v, n}' /proc/"$1"/status; }
notches() { xdotool click --repeat 50 --delay "$DELAY" "$1"; sleep 0.5; }

pactl set-sink-volume @DEFAULT_SINK@ 0
xdotool mousemove 100 100
read -r pid _ icon < <("$WATCH" dock "$PANEL" --timeout 60000 -- "${CMD[@]}" 2>>"$DESKTOP_TMP/programs.log")
[[ -n "${icon:-}" ]] || { echo "wheelcost: no icon in the tray" >&2; tail -5 "$DESKTOP_TMP/programs.log" >&2; exit 1; }
PID=$pid
sleep 2
read -r x y < <(xwininfo -id "$icon" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x + int(w / 2), y + int(h / 2)}')
# As footprint.sh does before it measures: 10 notches, the pointer away.
xdotool mousemove "$x" "$y"; sleep 0.3
xdotool click --repeat 10 --delay "$DELAY" 4; sleep 1
xdotool mousemove 100 100; sleep 1

ROWS=()
for ((r = 0; r < ROUNDS; r++)); do
    pactl set-sink-volume @DEFAULT_SINK@ 0; sleep 0.5
    xdotool mousemove "$x" "$y"; sleep 0.5
    read -r vol0 invol0 < <(switches "$pid")
    if [[ $MODE == perf ]]; then
        perf stat -e task-clock,context-switches,raw_syscalls:sys_enter -x, -o "$DESKTOP_TMP/perf" -p "$pid" \
            >/dev/null 2>&1 &
        perf_pid=$!
        sleep 0.3  # perf attaches
    else
        callgrind_control -i on "$pid" >/dev/null
    fi
    notches 4; v1="$(volume_word)"
    notches 5; v2="$(volume_word)"
    if [[ $MODE == perf ]]; then
        kill -INT "$perf_pid"; wait "$perf_pid"
    else
        sleep 2  # the slowed program catches up
        callgrind_control -i off "$pid" >/dev/null
    fi
    read -r vol1 invol1 < <(switches "$pid")
    xdotool mousemove 100 100; sleep 1
    [[ "$v1" == 65501 && "$v2" == 0 ]] || echo "wheelcost: round $((r + 1)): the sink went 0 → $v1 → $v2" >&2
    if [[ $MODE == perf ]]; then
        row="$(awk -F, '/task-clock/ {t = $1} /context-switches/ {c = $1} /raw_syscalls/ {s = $1}
                        END {printf "%s %s %s", t, c, s}' "$DESKTOP_TMP/perf") $((vol1 - vol0)) $((invol1 - invol0))"
        ROWS+=("$row")
        echo "round $((r + 1)): task-clock $(cut -d' ' -f1 <<<"$row") ms, context switches $(cut -d' ' -f2 <<<"$row"), system calls $(cut -d' ' -f3 <<<"$row"), voluntary $(cut -d' ' -f4 <<<"$row"), involuntary $(cut -d' ' -f5 <<<"$row")"
    fi
done

if [[ $MODE == perf ]]; then
    median_of() { printf '%s\n' "${ROWS[@]}" | awk -v c="$1" '{print $c}' | sort -g |
        awk '{v[++n] = $1} END {printf "%g", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2}'; }
    echo "median of $ROUNDS: task-clock $(median_of 1) ms, context switches $(median_of 2), system calls $(median_of 3), voluntary $(median_of 4), involuntary $(median_of 5)"
else
    kill "$pid"
    for ((k = 0; k < 100; k++)); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    PID=""
    total="$(awk '/^totals:/ {t = $2} /^summary:/ {s = $2} END {print t != "" ? t : s}' "$OUT" 2>/dev/null)"
    echo "instructions of the 100 notches: ${total:-?} (profile: $OUT)"
fi
