# shellcheck shell=bash
# When the program has started, as the X server sees it.  At start-up the
# program shows its level window once, off screen, and a 50 ms timer hides
# it again; a hover in between finds the window shown and is ignored, and
# the hide then takes the window from under the resting pointer.  The
# window exists, unmapped, before that show, so "not viewable" alone comes
# true too early: the program counts as started once the X server has
# mapped its level window (the one named WendrelForm) and unmapped it again.
#
#   launch LOG command...   the command in the background (WENDREL_PID),
#                           its output appended to LOG; true once started
#   startup_mark            before a program is started some other way;
#   started                 then true once that one has started
#
# Under Wine the level window's start-up show maps nothing (Wine maps no
# window that lies wholly off screen): there the program counts as started
# once the application's own window, which Wine maps, has been hidden by
# that show (STARTUP_NAME=Wendrel); the 50 ms to the hide stay unseen.
#
# A watcher (mapwatch.py) follows the display's top-level windows, one per
# display, started with the first program there.  STARTUP_AS, when set, is
# the command prefix that runs it (the sway session runs its clients as a
# user of its own); STARTUP_DIR a folder that user may write in.  Needs
# /usr/bin/python3 with python3-xlib.  A start may take STARTUP_TENTHS
# tenths of a second (default 200).

STARTUP_DISPLAY=""
STARTUP_LOG=""
STARTUP_FROM=0

startup_watch() {
    [[ -n "$STARTUP_DISPLAY" && "$STARTUP_DISPLAY" == "$DISPLAY" ]] && kill -0 "$STARTUP_PID" 2>/dev/null && return 0
    local dir="${STARTUP_DIR:-${DESKTOP_TMP:-/tmp}}"
    STARTUP_LOG="$dir/mapwatch-${DISPLAY#:}.log"
    rm -f "$STARTUP_LOG"  # the watcher makes it, as whoever it runs as
    ${STARTUP_AS:+"${STARTUP_AS[@]}"} /usr/bin/python3 "${STARTUP_SCRIPT:-$E2E_LIB/mapwatch.py}" "$STARTUP_LOG" \
        2>>"$dir/mapwatch-errors.log" &
    STARTUP_PID=$!
    DESKTOP_PIDS+=($!)  # it ends with its display, or with the desktop
    desktop_wait 100 grep -qx ready "$STARTUP_LOG" || { echo "      the window watcher did not start on $DISPLAY"; return 1; }
    STARTUP_DISPLAY=$DISPLAY
}
# Its display is going: the next program there gets a watcher of its own.
startup_unwatch() {
    [[ -n "$STARTUP_DISPLAY" ]] && kill "$STARTUP_PID" 2>/dev/null
    STARTUP_DISPLAY=""
}
startup_mark() { startup_watch && STARTUP_FROM=$(wc -l <"$STARTUP_LOG"); }
started() {
    awk -v from="$STARTUP_FROM" -v name="${STARTUP_NAME:-WendrelForm}" 'NR > from && $3 == name { if ($1 == "map") shown[$2] = 1; else if (shown[$2]) hidden = 1 }
        END { exit !hidden }' "$STARTUP_LOG"
}
launch() { # launch LOG command...
    local log=$1; shift
    startup_mark || return 1
    "$@" >>"$log" 2>&1 &
    WENDREL_PID=$!
    desktop_wait "${STARTUP_TENTHS:-200}" started || { echo "      its level window was not shown and hidden again at start-up"; return 1; }
}
