#!/usr/bin/env bash
# End-to-end checks of the Linux program against sound servers that
# misbehave: a fake one (fakepulse.py) that floods it with events, stops
# reading, drops connection requests or sends malformed packets, and the
# real PulseAudio stopped for a while.  The desktop is the one of
# tests/e2e/linux (Xvfb, trayer, PulseAudio with a null sink); input is made
# with xdotool as a person makes it, and every wait is bounded.
#
#   tests/e2e/hostile/run.sh [path/to/wendrel] [output folder]
#
# HOSTILE_PARTS picks some of the parts, in order: flood deadline stopped
# malformed (all of them unless set).
#
# Logs of the program and of every fake server go to the folder (default:
# e2e-hostile beside the binary's build folder).  Prints "N passed, N
# failed" last; exits non-zero on any failure, and gives up on its own after
# a few minutes whatever happens.
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../lib/harness.sh
. "$HERE/../lib/harness.sh"
e2e_begin hostile 300 "$@"
PY=/usr/bin/python3
FAKE=("$PY" "$HERE/fakepulse.py")
STEP=1310
[[ -x $PY ]] || skip "no $PY (scripts/deps.sh desktop installs it)"
e2e_program "${1:-}"
e2e_out e2e-hostile "${2:-}"
rm -f "$OUT"/*.level
# shellcheck source=../lib/x11.sh
. "$E2E_LIB/x11.sh"

FAKE_PIDS=()
SAMPLER_PID=""
PULSE_STOPPED=0
cleanup() {
    [[ $PULSE_STOPPED == 1 ]] && kill -CONT "$DESKTOP_PULSE_PID" 2>/dev/null
    [[ -n "$SAMPLER_PID" ]] && kill "$SAMPLER_PID" 2>/dev/null
    local pid
    for pid in "${FAKE_PIDS[@]}"; do kill -9 "$pid" 2>/dev/null; done
    desktop_stop
}
at_exit cleanup

desktop_start 1024x768 || { bad "start Xvfb, trayer and PulseAudio"; exit 1; }
REAL="$PULSE_SERVER"
FAKES="$DESKTOP_TMP/fakes"
mkdir -p "$FAKES"

# ---- the fake server ------------------------------------------------------

# start_fake NAME ARGS...: a fake server logging to $OUT/NAME.log; its pid
# in FAKE_PID, its address (for PULSE_SERVER) in FAKE_ADDR.
start_fake() {
    local name=$1; shift
    FAKE_LOG="$OUT/$name.log"
    : >"$FAKE_LOG"
    "${FAKE[@]}" --log "$FAKE_LOG" "$@" 2>>"$OUT/fakes-stderr.log" &
    FAKE_PID=$!
    FAKE_PIDS+=("$FAKE_PID")
    desktop_wait 50 grep -q '^listening ' "$FAKE_LOG" || { echo "      the fake server $name did not start"; return 1; }
    FAKE_ADDR="$(sed -n 's/^listening //p' "$FAKE_LOG")"
}
stop_fake() { desktop_kill "$1"; }
said() { grep -q "$2" "$1"; } # said LOG PATTERN: the fake server logged it
# How many of its flood's events a fake server has sent so far, to the
# hundred thousand.
flooded() { awk '$1 == "flooded" {n = $3} END {print n + 0}' "$1"; }
flooded_past() { [[ $(flooded "$1") -ge $2 ]]; }
# flood_goes_on LOG EVENTS: waits (at most a minute) until that many more
# events of the flood have gone to the program, however fast it takes them.
flood_goes_on() {
    local want=$(($(flooded "$1") + $2))
    desktop_wait 600 flooded_past "$1" "$want" || { echo "      $(flooded "$1") events sent, expected $want"; return 1; }
}
# The last level a fake server was sent, "LEFT RIGHT" in pulse units.
fake_level() { [[ -s "$1" ]] && awk '{print $2, $3}' "$1"; }
fake_level_at() { [[ "$(fake_level "$1")" == "$2" ]]; }
fake_level_is() { # fake_level_is FILE WORD TENTHS: both channels reach the word in time
    local want; want="$(to_pulse "$2") $(to_pulse "$2")"
    desktop_wait "$3" fake_level_at "$1" "$want" && return 0
    echo "      the fake server's sink at $(fake_level "$1" || echo nothing written), expected $want (word $2)"
    return 1
}
real_sink_is() { # real_sink_is WORD TENTHS: the real server's default sink reaches the word in time
    local want; want="$(to_pulse "$1") $(to_pulse "$1")"
    desktop_wait "$2" sink_at "$want" && return 0
    echo "      the real sink at $(sink), expected $want (word $1)"
    return 1
}

# ---- the program ----------------------------------------------------------

alive() { ! gone || { echo "      the program ended (see $OUT/wendrel.log)"; return 1; }; }
# start_on SERVERS: the program on that server list, its address space
# bounded (a program that would take the machine's memory fails instead),
# until it has started and its icon docks.
start_on() {
    echo "--- PULSE_SERVER=$1" >>"$OUT/wendrel.log"
    STARTED=$EPOCHREALTIME
    PULSE_SERVER="$1" launch "$OUT/wendrel.log" prlimit --as=$((2 << 30)) "$BIN" &&
        desktop_wait 100 icon_docked && icon_centre
}
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$WENDREL_PID/status" 2>/dev/null; }
# The program's resident memory, every quarter second, into a file.
start_sampler() {
    : >"$1"
    (while kill -0 "$WENDREL_PID" 2>/dev/null; do rss_kib >>"$1"; sleep 0.25; done) &
    SAMPLER_PID=$!
}
stop_sampler() { kill "$SAMPLER_PID" 2>/dev/null; wait "$SAMPLER_PID" 2>/dev/null; SAMPLER_PID=""; }
most_of() { sort -n "$1" | tail -1; }

# The hot keys are answered: a step up and one down, then the pointer onto
# the icon shows the level window (the program handles input in order) and
# off it hides it again.  The level ends where it was.
hot_keys_answer() {
    xdotool key alt+KP_Add alt+KP_Subtract
    hover || { echo "      no level window after the hot keys and the pointer on the icon"; return 1; }
    away || { echo "      the level window stays after the pointer left"; return 1; }
}
# The menu is answered: a double-click on the icon opens it, a click on
# About with the mouse shows the About box, a click on its OK closes it.
menu_answers() {
    open_menu || { echo "      no menu after a double-click on the icon"; return 1; }
    choose_about || return 1
    click_ok || { echo "      the About box stays after a click on OK"; xdotool key Escape; return 1; }
    away
}

# ---- a flood of events, then a server that stops reading ------------------
# The fake floods 80,000 server events and 20,000 sink events a second once
# the program has its sink's level, so every step below goes on from a known
# level.  The program must stay small and quick, and its steps must reach
# the server.
flood_checks() {
    local W0=32768 W round MOST
    start_fake flood --unix "$FAKES/flood.sock" --level-file "$OUT/flood.level" --volume "$(to_pulse $W0)" \
        --flood-server-events 80000 --flood-sink-events 20000
    check "flood: the program docks on a server that floods it" start_on "$FAKE_ADDR"
    check "flood: it learns the sink's level and the flood begins" desktop_wait 100 said "$FAKE_LOG" '^flood '
    start_sampler "$OUT/rss-flood.txt"
    # Four seconds' worth of flood before the first step: a client that
    # queued a request for every event has a long queue by now.
    check "flood: 400,000 events have gone to the program" flood_goes_on "$FAKE_LOG" 400000
    xdotool key --delay 50 alt+KP_Add alt+KP_Add alt+KP_Add alt+KP_Add
    hover
    xdotool click --repeat 3 --delay 80 4
    away
    xdotool key --delay 50 alt+KP_Subtract alt+KP_Subtract
    W=$((W0 + 5 * STEP))
    check "flood: the steps' level reaches the server (4 keys up, 3 notches up, 2 keys down)" \
        fake_level_is "$OUT/flood.level" "$W" 50
    check "flood: the hot keys answer" hot_keys_answer
    check "flood: the menu answers (double-click, About, OK)" menu_answers
    # The server stops reading, and floods on: whatever the program has for it
    # can no longer leave.
    kill -USR1 "$FAKE_PID"
    check "stalled: the fake server stops reading" desktop_wait 50 said "$FAKE_LOG" '^stopped reading '
    for round in 1 2 3; do
        check "stalled (round $round): the hot keys answer" hot_keys_answer
        hover && xdotool click --repeat 2 --delay 80 4 click --repeat 2 --delay 80 5
        away
        # The flood goes on meanwhile, and nothing the program writes can leave.
        check "stalled (round $round): the flood goes on, 100,000 more events" flood_goes_on "$FAKE_LOG" 100000
    done
    check "stalled: the menu answers (double-click, About, OK)" menu_answers
    check "stalled: the flood goes on, 200,000 more events" flood_goes_on "$FAKE_LOG" 200000
    check "flood and stall: the program is still running" alive
    stop_sampler
    MOST=$(most_of "$OUT/rss-flood.txt")
    check "flood and stall: resident memory stayed under 32 MB (most: ${MOST:-?} KiB; $OUT/rss-flood.txt)" \
        test "${MOST:-999999}" -lt 32768
    stop_program
    stop_fake "$FAKE_PID"
}

# ---- the first servers hang -------------------------------------------------
# A fake on TCP whose backlog is full: connect() to it hangs.  Listed twice
# before the real server, it holds the program for two connect deadlines.
# Then a fake that accepts but never finishes the handshake (its answer to
# AUTH cut short): the deadline covers the handshake too.  Steps made
# meanwhile move the program's own copy of the level, which starts at 0 when
# no level can be read at start-up; once the real server is reached they are
# written to it: the newest level, three steps from 0, whatever the sink had.
deadline_case() { # deadline_case WHAT SERVERS
    local what=$1 W LATE
    pactl set-sink-volume @DEFAULT_SINK@ 40%
    check "$what: the program docks while its first servers hang" start_on "$2"
    xdotool key --delay 50 alt+KP_Add alt+KP_Add alt+KP_Add
    LATE=$(awk -v a="$STARTED" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.1f", b - a}')
    echo "      (the three steps were made ${LATE} s after the start)"
    W=$((3 * STEP))
    check "$what: the bar shows the three steps" shows_level "$(both "$W")"
    check "$what: within 10 s the real sink has the steps' level" real_sink_is "$W" 100
    check "$what: the hot keys answer" hot_keys_answer
    stop_program
}
deadline_checks() {
    start_fake drop --tcp 0 --drop-connections
    deadline_case "connect() hangs" "$FAKE_ADDR $FAKE_ADDR $REAL"
    stop_fake "$FAKE_PID"
    start_fake handshake --unix "$FAKES/handshake.sock" --malformed truncated
    deadline_case "the handshake hangs" "$FAKE_ADDR $REAL"
    stop_fake "$FAKE_PID"
}

# ---- the real server stopped through several inputs -----------------------
# Stopped for about four seconds, longer than any connect deadline: a
# connection that is slow to answer is not a dead one.
stopped_checks() {
    local W
    pactl set-sink-volume @DEFAULT_SINK@ 30%
    W=$(to_word "$(sink | awk '{print $2}')")
    check "stopped server: the program docks" start_on "$REAL"
    check "stopped server: it shows the sink's level" shows_level "$(both "$W")"
    kill -STOP "$DESKTOP_PULSE_PID"; PULSE_STOPPED=1
    # Each pause below is time the server spends stopped with the program's
    # input waiting on it, four seconds in all: the time itself is what is
    # tested, not a stand-in for something to wait for.
    xdotool key --delay 100 alt+KP_Add alt+KP_Add alt+KP_Add
    sleep 1
    hover && xdotool click --repeat 2 --delay 80 4
    away
    sleep 1
    check "stopped server: the hot keys answer" hot_keys_answer
    sleep 1
    xdotool key alt+KP_Subtract
    sleep 1
    kill -CONT "$DESKTOP_PULSE_PID"; PULSE_STOPPED=0
    W=$((W + 4 * STEP))
    check "stopped server: once it runs again, the sink has the last step's level" real_sink_is "$W" 50
    stop_program
}

# ---- malformed packets -----------------------------------------------------
# One program on one socket; for each kind a fake server that answers in
# that wrong way takes the socket, then a good one takes it back.
malformed_checks() {
    local BAD="$FAKES/bad.sock" kind
    check "malformed: the program docks with no server there" start_on "unix:$BAD"
    for kind in $MALFORMED; do
        start_fake "bad-$kind" --unix "$BAD" --malformed "$kind"
        check "$kind: the program connects to the server" reached "$FAKE_LOG"
        check "$kind: ... runs on, and the hot keys answer" hot_keys_answer
        check "$kind: ... and is still running" alive
        stop_fake "$FAKE_PID"
        rm -f "$OUT/good.level"
        start_fake "good-after-$kind" --unix "$BAD" --level-file "$OUT/good.level"
        check "$kind: with a good server back, steps reach it" steps_reach "$OUT/good.level"
        stop_fake "$FAKE_PID"
        if gone; then
            wait "$WENDREL_PID" 2>/dev/null
            echo "      the program ended (exit status $?); started again for the kinds that follow"
            start_on "unix:$BAD"
        fi
    done
    stop_program
}
MALFORMED="truncated oversized wrong-tag unknown-tag auth-error version-0 version-1000 close-mid-packet
           channels-0 channels-33 volume-max"
# The fake server has sent the sink's info since the last write it took.
answered_since_write() { awk '$1 == "write" {w = NR} $1 == "info" {i = NR} END {exit !(w && i > w)}' "$1"; }
# Input until the fake server has seen the program connect (a program may
# wait a few seconds between attempts); the level ends where it was.
reached() {
    local i
    for ((i = 0; i < 25; i++)); do
        xdotool key alt+KP_Add alt+KP_Subtract
        desktop_wait 4 said "$1" '^connection ' && return 0
    done
    echo "      no connection in 10 s of hot keys"
    return 1
}
# Steps until the good server is written to; then, once the server has
# answered the write and the question about the sink that goes with it, the
# next step (down: the first write may be at the top already) goes on from
# the level written.
steps_reach() {
    local i got
    for ((i = 0; i < 25; i++)); do
        xdotool key alt+KP_Add
        desktop_wait 4 test -s "$1" && break
    done
    got="$(fake_level "$1")"
    [[ -n "$got" ]] || { echo "      nothing written in 10 s of steps"; return 1; }
    desktop_wait 30 answered_since_write "$FAKE_LOG" || { echo "      the server never told the sink's level after the write"; return 1; }
    xdotool key alt+KP_Subtract
    fake_level_is "$1" $(($(to_word "${got#* }") - STEP)) 30
}
for part in ${HOSTILE_PARTS:-flood deadline stopped malformed}; do
    "${part}_checks"
done

echo "logs: $OUT"
[[ $FAILED -eq 0 ]]
