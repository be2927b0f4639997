#!/usr/bin/env bash
# What our popups' text costs, measured on the self-contained desktop
# (scripts/desktop.sh), for each program given (a build from before the
# desktop's font came in may stand beside it):
#   - launch -> icon shown in the tray (bench/traywatch.c), the median of
#     LAUNCHES launches (5 unless set), and memory after start-up: RSS and
#     private memory from /proc/PID/smaps_rollup, and whether fontconfig or
#     FreeType is mapped yet
#   - the first tip of a run: traywatch from the pointer onto the icon to
#     the tip's window mapping; the tip is due 500 ms into the rest, so the
#     figure less 500 is how late it came.  The first tip of a run is the
#     first popup, which loads the libraries and the desktop's font; the
#     second, the same tip once they are loaded.  With warm font caches
#     (fontconfig's caches valid), and with cold ones (FONTCONFIG_FILE
#     naming a configuration whose cache folder is empty: fontconfig would
#     have to scan every font, so the popup falls back to the core font)
#   - memory after the first menu (opened by a double-click and closed)
# Prints markdown tables.
#
#   bench/popupfonts.sh [path/to/wendrel ...]
set -u
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
LAUNCHES="${LAUNCHES:-5}"
BINS=("$@")
[[ ${#BINS[@]} -gt 0 ]] || BINS=("$ROOT/build/release/app/wendrel")

# The harnesses' library for the desktop and for finding the menu; its
# tally and exit steps go unused here.
# shellcheck source=../tests/e2e/lib/harness.sh
. "$ROOT/tests/e2e/lib/harness.sh"
# shellcheck source=../tests/e2e/lib/x11.sh
. "$E2E_LIB/x11.sh"  # menu_window
PID=""
cleanup() {
    [[ -n "$PID" ]] && kill -9 "$PID" 2>/dev/null
    desktop_stop
}
trap cleanup EXIT
trap 'exit 1' INT TERM

desktop_start 1024x768 || exit 1
WATCH="$DESKTOP_TMP/traywatch"
cc -O2 -o "$WATCH" "$HERE/traywatch.c" -lX11 -lXtst || exit 1
PANEL="$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {print $1; exit}')"
COLD="$DESKTOP_TMP/cold"
mkdir -p "$COLD/cache"
cat >"$COLD/fonts.conf" <<CONF
<?xml version="1.0"?>
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <cachedir>$COLD/cache</cachedir>
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
</fontconfig>
CONF

median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[++n] = $1}
    END {if (!n) print "-"; else printf "%.1f\n", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2}'; }
spread() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[++n] = $1} END {if (n) printf "%.1f–%.1f\n", v[1], v[n]}'; }
memory() { awk '/^Rss:/ {r = $2} /^Private_(Clean|Dirty):/ {q += $2} END {printf "%d / %d", r, q}' /proc/"$1"/smaps_rollup; }
fonts_mapped() { grep -qE 'libfontconfig|libfreetype' /proc/"$1"/maps && echo yes || echo no; }
icon_of() { xdotool search --name '^Wendrel tray icon$' 2>/dev/null | head -1; }
launch() { # launch BIN [env...]: "PID MS"; the watcher stays its parent
    local bin=$1; shift
    rm -f "$DESKTOP_TMP/dock"
    env "$@" "$WATCH" dock "$PANEL" -- "$bin" >"$DESKTOP_TMP/dock" 2>>"$DESKTOP_TMP/programs.log" &
    desktop_wait 100 test -s "$DESKTOP_TMP/dock" || return 1
    read -r PID MS _ <"$DESKTOP_TMP/dock"
    desktop_wait 50 test -n "$(icon_of)"
}
stop() { kill "$PID" 2>/dev/null; desktop_wait 30 eval '! kill -0 $PID'; PID=""; }
tip_ms() { "$WATCH" tip "$(icon_of)" | awk '{print $1}'; }
menu_once() {
    local icon; icon="$(icon_of)"
    read -r x y < <(xwininfo -id "$icon" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x + 8, y + 8}')
    xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
    desktop_wait 30 menu_window
    sleep 0.3  # drawn
    xdotool key Escape
    desktop_wait 30 no_menu
    xdotool mousemove 100 100
}

echo "| program | launch ms (median, spread) | after start: RSS / private KiB | fonts mapped | first tip ms (late by) | second tip ms | first tip, cold caches ms (late by) | after the first menu: RSS / private KiB | fonts mapped |"
echo "|---|---|---|---|---|---|---|---|---|"
for bin in "${BINS[@]}"; do
    launches=()
    for ((i = 0; i < LAUNCHES; i++)); do
        launch "$bin" || { echo "no dock for $bin" >&2; cat "$DESKTOP_TMP/programs.log" "$DESKTOP_TMP/dock" >&2; exit 1; }
        launches+=("$MS")
        stop
    done
    launch "$bin"
    sleep 1  # start-up settled (its 50 ms hide timer and the first tick)
    mem_start="$(memory "$PID")" mapped_start="$(fonts_mapped "$PID")"
    first="$(tip_ms)" second="$(tip_ms)"
    menu_once
    mem_menu="$(memory "$PID")" mapped_menu="$(fonts_mapped "$PID")"
    stop
    launch "$bin" FONTCONFIG_FILE="$COLD/fonts.conf"
    cold="$(tip_ms)"
    stop
    [[ -z "$(ls -A "$COLD/cache")" ]] || echo "(the cold run wrote a cache)" >&2
    late() { awk -v m="$1" 'BEGIN {printf "%.1f (%+.1f)", m, m - 500}'; }
    echo "| $bin | $(echo "${launches[*]}" | median) ($(echo "${launches[*]}" | spread)) | $mem_start | $mapped_start | $(late "$first") | $(late "$second") | $(late "$cold") | $mem_menu | $mapped_menu |"
done
