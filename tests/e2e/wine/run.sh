#!/bin/bash
# End-to-end test of the Windows program under Wine, on a virtual X screen
# with a real XEmbed tray host (trayer), driven by xdotool and read from
# screenshots.
#
#   tests/e2e/wine/run.sh [path/to/Wendrel.exe]
#
# Default program: build/win64/app/Wendrel.exe (scripts/build-windows.sh);
# the 32-bit build runs the same way where 32-bit Wine can run.
# Screenshots of every step go to $WENDREL_E2E_OUT (default build/e2e-wine).
# Needs: wine (64-bit), xvfb, trayer, xdotool, imagemagick, x11-utils.
# Installs nothing.  Prints "N passed, N failed" last; exits 1 on a failure,
# 77 when this machine cannot run the program's Wine at all (skipped).
#
# Wine 8 falls short of Windows in three places.  They are tested around,
# openly, and every such place is printed as a NOTE:
#  1. No sound device volume: its endpoint volume is a stub and its wave
#     mapper calls reject the device id, so the device never changes.  The
#     volume is read from the LED bar, which shows the program's own copy.
#  2. Its hot keys act only while a window of the program has the X focus:
#     Alt + keypad plus is pressed while the level window is active, as a
#     user of Windows could do too; a hot key from another program's window
#     is not tested.
#  3. It does not pass the wheel from a tray icon on to the program.  The
#     backend's low-level mouse hook (set while the level window is shown)
#     sees the wheel before that, under Wine as on Windows, so the wheel is
#     tested for real, through the hook.
set -u

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
exe=${1:-$repo/build/win64/app/Wendrel.exe}
out=${WENDREL_E2E_OUT:-$repo/build/e2e-wine}
root_hex='#3050a0'     # solid root colour
root_rgb='48,80,160'
W=26 H=163             # the level window

passed=0 failed=0
ok() { passed=$((passed + 1)); echo "ok   - $1"; }
bad() { failed=$((failed + 1)); echo "FAIL - $1${2:+: $2}"; }
note() { echo "NOTE - $*"; }
check() {  # check NAME COMMAND...
    local name=$1
    shift
    if "$@"; then ok "$name"; else bad "$name"; fi
}
finish() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
    exit $?
}

for tool in wine wineserver Xvfb trayer xdotool xwininfo xprop import convert display; do
    command -v "$tool" >/dev/null || { bad "tool $tool is installed"; finish; }
done
[ -f "$exe" ] || { bad "program exists" "$exe (run scripts/build-windows.sh)"; finish; }

# The Wine loader for the program's architecture (from its PE header).  The
# loader is named directly: Debian's "wine" prefers the 32-bit loader as soon
# as it is installed, even where the kernel cannot run 32-bit programs.
pe=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$exe" | tr -d ' ')
case "$machine" in
    8664) loader=/usr/lib/wine/wine64 ;;
    014c) loader=/usr/lib/wine/wine ;;
    *) bad "program is a Windows executable" "machine '$machine'"; finish ;;
esac
if [ "$machine" = 8664 ] && [ ! -x "$loader" ]; then loader=$(command -v wine); fi
if [ ! -x "$loader" ] || ! "$loader" --version >/dev/null 2>&1; then
    echo "SKIP - this machine cannot run $loader (a 32-bit build needs 32-bit Wine and a kernel that runs 32-bit programs)"
    echo "$passed passed, $failed failed"
    exit 77
fi
export WINELOADER=$loader
wine() { "$loader" "$@"; }

mkdir -p "$out"
rm -f "$out"/*.png

# ---- the screen, the tray host and a fresh Wine prefix ------------------------
work=$(mktemp -d /tmp/wendrel-e2e-wine.XXXXXX)
xvfb_pid= trayer_pid= app_pid=
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    wineserver -k 2>/dev/null
    [ -n "$trayer_pid" ] && kill "$trayer_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

n=90
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
export DISPLAY=:$n
# -noreset: the root colour must survive clients coming and going.
Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
display -window root -size 800x600 "xc:$root_hex" 2>/dev/null
trayer --edge bottom --align right --widthtype request --height 24 --SetDockType true \
    --transparent false --tint 0x808080 >"$work/trayer.log" 2>&1 &
trayer_pid=$!
wine wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# There is no window manager on this screen.  Wine's "managed" windows wait
# for one to withdraw them on every hide and time out after about a second
# each time, which would only slow every step down; an unmanaged Wine places
# and maps the windows itself, as the program asks.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >"$work/reg.log" 2>&1
wineserver -w

shot() { import -window root "$out/$1.png"; }
# Colour of one pixel of a screenshot as "r,g,b".
pixel() { convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r+.5)],%[fx:int(255*p{$2,$3}.g+.5)],%[fx:int(255*p{$2,$3}.b+.5)]" info:; }
# The level window's pixels, "x y r g b" per line, from the window's origin.
dump_form() {  # dump_form SHOT LEFT TOP > file
    convert "$out/$1.png" -crop "${W}x${H}+$2+$3" +repage -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { print $1, $2, $3, $4, $5 }'
}
# Rows of the LED bar (window rows 29..150: lower rows may lie under Wine's
# own tooltip of the tray icon) whose middle column is lit: lime or red.
lit_rows() { awk '$1 == 13 && $2 >= 29 && $2 <= 150 && (($4 > 200 && $3 < 80) || ($3 > 200 && $4 < 80)) { n++ } END { print n + 0 }' "$1"; }
is_root() { awk -v x="$2" -v y="$3" -v c="$root_rgb" '$1 == x && $2 == y { found = 1; ok = ($3 "," $4 "," $5) == c } END { exit !(found && ok) }' "$1"; }
# The docked icon: the tray host's embedded window that belongs to Wine.
icon_window() { xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { p = 1 } p && /explorer\.exe/ { print $1; exit }'; }
form_window() { xwininfo -root -tree | awk '/"WendrelForm": \("wendrel\.exe"/ { print $1; exit }'; }
geometry() {  # geometry WINDOW -> "x y w h viewable"
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /^  Width/ { w = $NF } /^  Height/ { h = $NF } /Map State/ { v = ($NF == "IsViewable") }
        END { print x, y, w, h, v }'
}
form_state() {  # form_state SHOT -> sets fx fy fv, and $work/SHOT.txt
    local id
    id=$(form_window)
    fx= fy= fv=0
    [ -n "$id" ] || return 1
    read -r fx fy _ _ fv <<<"$(geometry "$id")"
    dump_form "$1" "$fx" "$fy" >"$work/$1.txt"
}
# Waits until the level window is on screen.
wait_form_shown() {
    local id v
    for _ in $(seq 40); do
        id=$(form_window)
        if [ -n "$id" ]; then read -r _ _ _ _ v <<<"$(geometry "$id")"; [ "$v" = 1 ] && { sleep 0.3; return 0; }; fi
        sleep 0.1
    done
    return 1
}
# Only the tray host differs from the root colour: nothing else is on screen.
only_tray_visible() {
    local px py pw ph _
    read -r px py pw ph _ <<<"$(geometry "$(xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { print $1; exit }')")"
    [ "$(convert "$out/$1.png" -fill "$root_hex" -draw "rectangle $px,$py $((px + pw - 1)),$((py + ph - 1))" \
        -format %k info:)" = 1 ] && [ "$(pixel "$1" 5 5)" = "$root_rgb" ]
}

# ---- start ------------------------------------------------------------------------
"$loader" "$exe" >"$work/wine.log" 2>&1 &
app_pid=$!
icon=
for _ in $(seq 100); do icon=$(icon_window); [ -n "$icon" ] && break; sleep 0.2; done
check "the tray icon docks in the tray host" [ -n "$icon" ]
[ -n "$icon" ] || finish
# The start-up show and the 50 ms hide timer: wait for the level window to
# have been made and hidden again, then for Wine to settle.
for _ in $(seq 100); do
    id=$(form_window)
    if [ -n "$id" ]; then read -r _ _ _ _ v <<<"$(geometry "$id")"; [ "$v" = 0 ] && break; fi
    sleep 0.1
done
sleep 2
shot 01-start
read -r ix iy iw ih _ <<<"$(geometry "$icon")"
cx=$((ix + iw / 2)) cy=$((iy + ih / 2))
check "after start nothing of the program but the tray icon is visible" only_tray_visible 01-start

# ---- hover --------------------------------------------------------------------------
xdotool mousemove $((cx - 2)) $((cy - 2)) mousemove "$cx" "$cy"
wait_form_shown
shot 02-hover
form_state 02-hover
check "hover shows the level window" [ "$fv" = 1 ]
check "its left edge is 16 px left of the pointer ($fx vs $cx)" [ "$fx" = $((cx - 16)) ]
check "its bottom edge is 15 px above the pointer ($((fy + H)) vs $cy)" [ "$((fy + H))" = $((cy - 15)) ]
# Wine hands a layered window's constant alpha to X as the opacity property
# (a compositor would blend it; Xvfb has none, so the pixels below are exact).
opacity=$(xprop -id "$(form_window)" _NET_WM_WINDOW_OPACITY 2>/dev/null | awk '{ print $NF }')
check "the level window is layered at opacity 180 of 255 ($opacity)" [ "$opacity" = $((180 * 16843009)) ]
cut_ok=1
for y in 0 1 26 27 28; do for x in 0 5 12 20 25; do is_root "$work/02-hover.txt" $x $y || cut_ok=0; done; done
check "the cut rows 0-1 and 26-28 show the root colour" [ $cut_ok = 1 ]
check "the hole at column 3, row 9 shows the root colour" is_root "$work/02-hover.txt" 3 9
check "the loudspeaker is drawn around the hole" bash -c "! grep -q -E '^[24] 9 ${root_rgb//,/ }\$' '$work/02-hover.txt'"
check "outside the loudspeaker's outline the root colour shows (row 2, column 5)" is_root "$work/02-hover.txt" 5 2
bar_ok=$(awk '$1 == 13 && $2 >= 29 && $2 <= 150 { n++; if ($3 > 200 && $4 > 200 && $5 > 200) white++ } END { print (n == 122 && white == 0) }' "$work/02-hover.txt")
check "the LED bar fills rows 29 to 150 (no skin panel showing)" [ "$bar_ok" = 1 ]
lit0=$(lit_rows "$work/02-hover.txt")
echo "     lit rows of the bar: $lit0"

# ---- move away ------------------------------------------------------------------------
xdotool mousemove 300 250
sleep 0.6
shot 03-away
form_state 03-away
check "moving the pointer away hides the level window" [ "$fv" = 0 ]
check "and nothing but the tray icon is visible again" only_tray_visible 03-away

# ---- press and hold ---------------------------------------------------------------------
xdotool mousemove $((cx - 2)) $((cy - 2)) mousemove "$cx" "$cy"
wait_form_shown
xdotool mousedown 1
sleep 1.2
xdotool mouseup 1
sleep 0.3
shot 04-held-left
form_state 04-held-left
lit1=$(lit_rows "$work/04-held-left.txt")
check "holding the left button on the icon raises the bar ($lit0 -> $lit1 lit rows)" [ "$lit1" -gt "$lit0" ]
xdotool mousedown 3
sleep 0.5
xdotool mouseup 3
sleep 0.3
shot 05-held-right
form_state 05-held-right
lit2=$(lit_rows "$work/05-held-right.txt")
check "holding the right button on the icon lowers the bar ($lit1 -> $lit2 lit rows)" [ "$lit2" -lt "$lit1" ]
note "Wine's device volume never changes (stub endpoint, wave mapper refuses the id): the bar is what is read"

# ---- the hot key ----------------------------------------------------------------------------
note "Wine delivers hot keys only while a window of the program is active: pressed with the level window active"
xdotool key --clearmodifiers alt+KP_Add alt+KP_Add alt+KP_Add
sleep 0.4
shot 06-hotkey
form_state 06-hotkey
lit3=$(lit_rows "$work/06-hotkey.txt")
check "Alt + keypad plus raises the bar ($lit2 -> $lit3 lit rows)" [ "$lit3" -gt "$lit2" ]

# ---- the wheel ----------------------------------------------------------------------------
# Wine does not pass the wheel from a tray icon on to its program; the
# backend's low-level mouse hook, set while the level window is shown, takes
# it before that and sends it to the level window, as on Windows with
# "scroll inactive windows" on.
note "the wheel reaches the program through the backend's low-level mouse hook, not through the tray icon"
xdotool click 4 click 4 click 4
sleep 0.4
shot 07-wheel-up
form_state 07-wheel-up
lit4=$(lit_rows "$work/07-wheel-up.txt")
check "turning the wheel away over the icon raises the bar ($lit3 -> $lit4 lit rows)" [ "$lit4" -gt "$lit3" ]
xdotool click 5 click 5
sleep 0.4
shot 07-wheel-down
form_state 07-wheel-down
lit5=$(lit_rows "$work/07-wheel-down.txt")
check "turning it towards the user lowers the bar ($lit4 -> $lit5 lit rows)" [ "$lit5" -lt "$lit4" ]

# ---- the menu: About, then Exit ------------------------------------------------------------
open_menu() {  # sets mx my mw mh; false when no menu appeared
    local id
    menu=
    xdotool mousemove "$cx" "$cy" click --repeat 2 --delay 120 1
    for _ in $(seq 25); do
        sleep 0.2
        menu=$(xwininfo -root -tree | awk '/\("wendrel\.exe" "wendrel\.exe"\)/ && !/WendrelForm/ && !/Default IME/ { print $1 }' |
            while read -r id; do read -r _ _ w h v <<<"$(geometry "$id")"; [ "$v" = 1 ] && [ "$w" -gt 30 ] && [ "$h" -gt 40 ] && echo "$id"; done | head -n 1)
        [ -n "$menu" ] && break
    done
    [ -n "$menu" ] || return 1
    read -r mx my mw mh _ <<<"$(geometry "$menu")"
}
open_menu
shot 08-menu
check "a double-click on the icon opens the menu" [ -n "$menu" ]
if [ -n "$menu" ]; then
    # About is the first item.
    xdotool mousemove $((mx + mw / 2)) $((my + 12)) click 1
    box=
    for _ in $(seq 25); do
        sleep 0.2
        box=$(xwininfo -root -tree | awk '/"About": \("wendrel\.exe"/ { print $1; exit }')
        [ -n "$box" ] && { read -r _ _ _ _ v <<<"$(geometry "$box")"; [ "$v" = 1 ] && break; }
        box=
    done
    sleep 0.3
    shot 09-about
    check "About shows a message box captioned \"About\"" [ -n "$box" ]
    if [ -n "$box" ]; then
        read -r bx by bw bh _ <<<"$(geometry "$box")"
        convert "$out/09-about.png" -crop "${bw}x${bh}+$bx+$by" +repage "$out/09-about-box.png"
        # Five lines of text (one of them empty) stand above the OK button:
        # the box is at least that tall.
        check "the About text shows as separate lines (box height $bh)" [ "$bh" -ge 110 ]
        xdotool key Return
        sleep 0.5
    fi
fi
open_menu
if [ -n "$menu" ]; then
    # Exit is the last item.
    xdotool mousemove $((mx + mw / 2)) $((my + mh - 8))
    sleep 0.3
    shot 10-exit-chosen
    xdotool click 1
fi
ended=0
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || { ended=1; break; }; sleep 0.2; done
check "Exit ends the process" [ $ended = 1 ]
[ $ended = 1 ] && app_pid=
sleep 0.5
shot 11-after-exit
check "the tray icon is gone" [ -z "$(icon_window)" ]
finish
