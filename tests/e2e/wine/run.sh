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
# Needs: wine (64-bit), xvfb, trayer, xdotool, imagemagick, x11-utils, procps;
# WRHelp.chm beside the program (scripts/build-windows.sh puts it there).
# Installs nothing.  Prints "N passed, N failed" last; exits 1 on a failure,
# 77 when this machine cannot run the program's Wine at all (skipped).
#
# Wine 8 falls short of Windows in three places.  They are tested around,
# openly, and every such place is printed as a NOTE:
#  1. No sound device volume: its endpoint volume is a stub and its wave
#     mapper calls reject the device id, so the device never changes.  The
#     volume is read from the LED bar, which shows the program's own copy.
#     With no endpoint there is no mute switch either: a middle click is
#     seen to change nothing, and the switch is tested on a fake endpoint.
#  2. Its hot keys act only while a window of the program has the X focus:
#     Alt + keypad plus is pressed while the level window is active, as a
#     user of Windows could do too; a hot key from another program's window
#     is not tested.
#  3. It does not pass the wheel from a tray icon on to the program.  The
#     backend's low-level mouse hook (set while hover has the level window
#     shown) sees the wheel before that, under Wine as on Windows, so the
#     wheel is tested for real, through the hook.
#
# No check depends on how fast the machine is: every step waits, with a
# deadline, for what it expects to see, and Wine's own tooltip of the tray
# icon, which comes whenever Wine decides, is left out of every pixel check.
# At the end the tray host moves to the top edge and the program starts
# again, for the level window's place below the pointer.  Last, the tray
# host back at the bottom, the program starts on desktops of 144 and 192 dpi
# (LogPixels): the level window's size and place and the tray icon's size.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/harness.sh
. "$here/../lib/harness.sh"
e2e_begin wine 900 "$@"
repo=$ROOT
exe=${1:-$repo/build/win64/app/Wendrel.exe}
out=${WENDREL_E2E_OUT:-$repo/build/e2e-wine}
root_hex='#3050a0'     # solid root colour
root_rgb='48,80,160'
W=26 H=163             # the level window

# shellcheck source=session.sh
. "$here/session.sh"

for tool in wine wineserver Xvfb trayer xdotool xwininfo xprop import convert display; do
    command -v "$tool" >/dev/null || { bad "tool $tool is installed"; exit 1; }
done
[ -f "$exe" ] || { bad "program exists" "$exe (run scripts/build-windows.sh)"; exit 1; }

wine_loader_for "$exe"

mkdir -p "$out"
rm -f "$out"/*.png

# ---- the screen, the tray host and a fresh Wine prefix ------------------------
work=$(mktemp -d /tmp/wendrel-e2e-wine.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
wine_session_start

shot() { import -window root "$out/$1.png"; }
# Colour of one pixel of a screenshot as "r,g,b".
pixel() { convert "$out/$1.png" -format "%[fx:int(255*p{$2,$3}.r+.5)],%[fx:int(255*p{$2,$3}.g+.5)],%[fx:int(255*p{$2,$3}.b+.5)]" info:; }
# The level window's pixels, "x y r g b" per line, from the window's origin.
dump_form() {  # dump_form SHOT LEFT TOP > file
    convert "$out/$1.png" -crop "${W}x${H}+$2+$3" +repage -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 { print $1, $2, $3, $4, $5 }'
}
is_root() { awk -v x="$2" -v y="$3" -v c="$root_rgb" '$1 == x && $2 == y { found = 1; ok = ($3 "," $4 "," $5) == c } END { exit !(found && ok) }' "$1"; }
form_window() { xwininfo -root -tree | awk '/"WendrelForm": \("wendrel\.exe"/ { print $1; exit }'; }
form_viewable() {
    local id v
    id=$(form_window)
    [ -n "$id" ] || return 1
    read -r _ _ _ _ v <<<"$(geometry "$id")"
    [ "$v" = 1 ]
}

# Windows that are not the program's may lie over the level window at any
# moment: Wine's own tooltip of the tray icon appears whenever Wine decides
# (sooner or later on a busy machine), just above the icon, over the lowest
# rows of the level window.  Every shot therefore notes, just before and just
# after it is taken, the rectangles of the viewable windows that are neither
# the program's nor the tray host's, and the pixel checks leave them out.
# Only small windows are left out (a tooltip is): anything larger over the
# screen is a scene gone wrong, and the checks see it.
foreign_windows() {  # screen rectangles "left top right bottom"
    local id x y w h v
    xwininfo -root -children | awk '/^ +0x/ && !/"wendrel\.exe"/ && !/"trayer"/ { print $1 }' |
        while read -r id; do
            read -r x y w h v <<<"$(geometry "$id")"
            [ "$v" = 1 ] && [ "$w" -le 400 ] && [ "$h" -le 100 ] && echo "$x $y $((x + w)) $((y + h))"
        done
}
# capture NAME: the screenshot NAME.png; the level window's position and
# state (fx fy fv); its pixels in $work/NAME.txt; the foreign windows in
# $work/NAME.foreign (screen) and $work/NAME.mask (level-window coordinates).
capture() {
    local id before after
    before=$(foreign_windows)
    shot "$1"
    after=$(foreign_windows)
    printf '%s\n%s\n' "$before" "$after" | awk 'NF == 4' >"$work/$1.foreign"
    fx=0 fy=0 fv=0
    : >"$work/$1.txt"
    id=$(form_window)
    [ -n "$id" ] && read -r fx fy _ _ fv <<<"$(geometry "$id")"
    [ "$fv" = 1 ] && dump_form "$1" "$fx" "$fy" >"$work/$1.txt"
    awk -v fx="$fx" -v fy="$fy" '{ print $1 - fx, $2 - fy, $3 - fx, $4 - fy }' "$work/$1.foreign" >"$work/$1.mask"
}
# The rows of the LED bar (window rows 29..150) in column 13, as "row r g b",
# of shot $1, leaving out every row a foreign window covered in any of the
# shots named after it: two shots are compared over the same rows.
bar_rows() {  # bar_rows SHOT [SHOT...]
    local shot=$1 s masks=()
    for s in "$@"; do masks+=("$work/$s.mask"); done
    awk -v txt="$work/$shot.txt" '
        FILENAME != txt { m++; L[m] = $1; T[m] = $2; R[m] = $3; B[m] = $4; next }
        $1 == 13 && $2 >= 29 && $2 <= 150 {
            for (i = 1; i <= m; i++) if (13 >= L[i] && 13 < R[i] && $2 >= T[i] && $2 < B[i]) next
            print $2, $3, $4, $5
        }' "${masks[@]}" "$work/$shot.txt"
}
# How many of those rows are lit: lime or red.
lit_rows() { bar_rows "$@" | awk '($3 > 200 && $2 < 80) || ($2 > 200 && $3 < 80) { n++ } END { print n + 0 }'; }
# Takes shots as NAME until the bar has moved from shot BASE as asked (an
# arithmetic condition on d, the change in lit rows), for at most 10 s.
# Sets lit_base and lit_now.
wait_bar() {  # wait_bar NAME BASE CONDITION
    local deadline=$((SECONDS + 10)) d
    while :; do
        capture "$1"
        lit_base=$(lit_rows "$2" "$2" "$1")
        lit_now=$(lit_rows "$1" "$2" "$1")
        d=$((lit_now - lit_base))
        (($3)) && return 0
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.2
    done
}
# Takes shots as NAME until two in a row show the same bar: whatever the
# program still had to do has been done.
settle_bar() {  # settle_bar NAME
    local deadline=$((SECONDS + 10)) last=-1 now
    while :; do
        capture "$1"
        now=$(bar_rows "$1" "$1" | md5sum)
        [ "$now" = "$last" ] && return 0
        [ "$SECONDS" -ge "$deadline" ] && return 1
        last=$now
        sleep 0.3
    done
}
# Waits until the level window is on screen and drawn (its bar no longer the
# root colour), for at most SECONDS (default 10), then captures it as NAME.
wait_form_shown() {  # wait_form_shown NAME [SECONDS]
    local deadline=$((SECONDS + ${2:-10}))
    fx=0 fy=0 fv=0
    while :; do
        if form_viewable; then
            capture "$1"
            [ "$fv" = 1 ] && ! is_root "$work/$1.txt" 13 60 && return 0
        fi
        [ "$SECONDS" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}
form_hidden() { ! form_viewable; }
wait_form_hidden() { desktop_wait 100 form_hidden; }
# Only the tray host differs from the root colour: nothing else is on screen
# (foreign windows left out).
only_tray_visible() {  # only_tray_visible SHOT
    local px py pw ph l t r b draw
    read -r px py pw ph _ <<<"$(geometry "$(panel_window)")"
    draw="rectangle $px,$py $((px + pw - 1)),$((py + ph - 1))"
    while read -r l t r b; do draw="$draw rectangle $l,$t $((r - 1)),$((b - 1))"; done <"$work/$1.foreign"
    [ "$(convert "$out/$1.png" -fill "$root_hex" -draw "$draw" -format %k info:)" = 1 ] &&
        [ "$(pixel "$1" 5 5)" = "$root_rgb" ]
}
# The program, until it has started (its level window shown at start-up
# and hidden again, see tests/e2e/lib/startup.sh) and its icon has docked;
# sets app_pid and icon.  Wine is slow to start a program, the more so on a
# busy machine: a minute is allowed.
start_program() {
    icon=
    STARTUP_TENTHS=600 launch "$work/wine.log" "$loader" "$exe"
    app_pid=$WENDREL_PID
    desktop_wait 200 icon_docked || return 1
    icon=$(icon_window)
}
# Rests the pointer on the icon's centre (cx cy), arriving at a point 2 px up
# and left of it (ax ay) first: Wine makes a mouse move for the program only
# of a pointer that moves within the icon, so either place may be the one the
# program sees the pointer rest at.
hover() {
    local ix iy iw ih
    read -r ix iy iw ih _ <<<"$(geometry "$icon")"
    cx=$((ix + iw / 2)) cy=$((iy + ih / 2))
    ax=$((cx - 2)) ay=$((cy - 2))
    xdotool mousemove "$ax" "$ay" mousemove "$cx" "$cy"
}
# Rests the pointer on the icon until the level window shows, for at most
# 20 s: where Wine made no mouse move of it for the program, or the pointer
# came in the 50 ms of the start-up show (which X does not see under Wine:
# the show maps nothing) and was ignored, the pointer, as a user's would,
# leaves for half a second and comes back.
hover_until_shown() {  # hover_until_shown NAME
    local deadline=$((SECONDS + 20))
    while :; do
        hover
        wait_form_shown "$1" 5 && return 0
        [ "$SECONDS" -ge "$deadline" ] && return 1
        xdotool mousemove 300 250
        sleep 0.5  # the next try of this bounded poll
    done
}
# The pointer's place the level window was put against ("x y"), given where
# it stands from it: true when it is one of the two places hover rested at.
rested_at() {  # rested_at X Y
    [ "$1 $2" = "$cx $cy" ] || [ "$1 $2" = "$ax $ay" ]
}

# ---- start ------------------------------------------------------------------------
start_program
check "the tray icon docks in the tray host" [ -n "$icon" ]
[ -n "$icon" ] || exit 1
capture 01-start
check "after start nothing of the program but the tray icon is visible" only_tray_visible 01-start

# ---- hover --------------------------------------------------------------------------
hover_until_shown 02-hover
check "hover shows the level window" [ "$fv" = 1 ]
check "its left edge is 16 px left of the pointer, its bottom edge 15 px above it (at $fx,$((fy + H)), pointer at $cx,$cy or $ax,$ay)" \
    rested_at $((fx + 16)) $((fy + H + 15))
# Wine hands a layered window's constant alpha to X as the opacity property
# (a compositor would blend it; Xvfb has none, so the pixels below are exact).
opacity=$(xprop -id "$(form_window)" _NET_WM_WINDOW_OPACITY 2>/dev/null | awk '{ print $NF }')
check "the level window is layered at opacity 180 of 255 ($opacity)" [ "$opacity" = $((180 * 16843009)) ]
# The shape's checks lie in rows 0 to 28, more than 100 px above the icon:
# no tooltip of it reaches there.
cut_ok=1
for y in 0 1 26 27 28; do for x in 0 5 12 20 25; do is_root "$work/02-hover.txt" $x $y || cut_ok=0; done; done
check "the cut rows 0-1 and 26-28 show the root colour" [ $cut_ok = 1 ]
check "the hole at column 3, row 9 shows the root colour" is_root "$work/02-hover.txt" 3 9
check "the loudspeaker is drawn around the hole" bash -c "! grep -q -E '^[24] 9 ${root_rgb//,/ }\$' '$work/02-hover.txt'"
check "outside the loudspeaker's outline the root colour shows (row 2, column 5)" is_root "$work/02-hover.txt" 5 2
bar=$(bar_rows 02-hover 02-hover | awk '{ n++; if ($2 > 200 && $3 > 200 && $4 > 200) white++ } END { print n + 0, white + 0 }')
read -r bar_seen bar_white <<<"$bar"
check "the LED bar fills rows 29 to 150, no skin panel showing ($bar_seen of 122 rows not covered by Wine's tooltip)" \
    [ "$bar_seen" -ge 61 -a "$bar_white" = 0 ]

# ---- move away ------------------------------------------------------------------------
xdotool mousemove 300 250
wait_form_hidden
capture 03-away
check "moving the pointer away hides the level window" [ "$fv" = 0 ]
check "and nothing but the tray icon is visible again" only_tray_visible 03-away

# ---- press and hold ---------------------------------------------------------------------
# Each hold lasts until the bar has moved (or 10 s have passed), however slow
# the machine; then the bar is left to settle before the next step.
hover_until_shown 04-hover
xdotool mousedown 1
wait_bar 04-held-left 04-hover 'd >= 8'
xdotool mouseup 1
check "holding the left button on the icon raises the bar ($lit_base -> $lit_now lit rows)" [ $((lit_now - lit_base)) -ge 8 ]
settle_bar 04-released
xdotool mousedown 3
wait_bar 05-held-right 04-released 'd < 0'
xdotool mouseup 3
check "holding the right button on the icon lowers the bar ($lit_base -> $lit_now lit rows)" [ "$lit_now" -lt "$lit_base" ]
settle_bar 05-released
note "Wine's device volume never changes (stub endpoint, wave mapper refuses the id): the bar is what is read"

# ---- the hot key ----------------------------------------------------------------------------
note "Wine delivers hot keys only while a window of the program is active: pressed with the level window active"
xdotool key --clearmodifiers alt+KP_Add alt+KP_Add alt+KP_Add
wait_bar 06-hotkey 05-released 'd > 0'
check "Alt + keypad plus raises the bar ($lit_base -> $lit_now lit rows)" [ "$lit_now" -gt "$lit_base" ]
settle_bar 06-settled

# ---- the wheel ----------------------------------------------------------------------------
# Wine does not pass the wheel from a tray icon on to its program.  Hover has
# shown the level window, so the backend's low-level mouse hook is in place:
# it takes the wheel before that and sends it to the level window, as on
# Windows with "scroll inactive windows" on.
note "the wheel reaches the program through the backend's low-level mouse hook, set because hover showed the level window"
xdotool click 4 click 4 click 4
wait_bar 07-wheel-up 06-settled 'd > 0'
check "turning the wheel away over the icon raises the bar ($lit_base -> $lit_now lit rows)" [ "$lit_now" -gt "$lit_base" ]
settle_bar 07-wheel-up-settled
xdotool click 5 click 5
wait_bar 07-wheel-down 07-wheel-up-settled 'd < 0'
check "turning it towards the user lowers the bar ($lit_base -> $lit_now lit rows)" [ "$lit_now" -lt "$lit_base" ]

# ---- the middle click ---------------------------------------------------------------------
# Wine has no sound device here: Core Audio gives no default endpoint, and the
# wave mapper, which has no mute switch, stands in.  A middle click must then
# change nothing; the switch itself is tested on a fake endpoint
# (tests/platform/win32).
note "Wine has no sound device here, so no mute switch: a middle click is seen to change nothing"
settle_bar 09-before-middle
xdotool mousemove "$cx" "$cy" click 2
# A second in which a mute switch, had there been one, would have shown in
# the bar: what is tested is that nothing happens.
sleep 1
settle_bar 09-after-middle
grey_rows() { bar_rows "$@" | awk '$2 == $3 && $3 == $4 && $2 >= 64 { n++ } END { print n + 0 }'; }
same_bar() { [ "$(bar_rows 09-before-middle 09-before-middle 09-after-middle)" = "$(bar_rows 09-after-middle 09-before-middle 09-after-middle)" ]; }
check "a middle click on the icon, with no mute switch, leaves the bar as it was, and not grey" \
    eval 'same_bar && [ "$(grey_rows 09-after-middle 09-after-middle)" = 0 ]'
check "... and the program runs on" kill -0 "$app_pid"

# ---- the menu: About, then Exit ------------------------------------------------------------
open_menu
shot 08-menu
check "a double-click on the icon opens the menu" [ -n "$menu" ]
if [ -n "$menu" ]; then
    # About is the first item.
    xdotool mousemove $((mx + mw / 2)) $((my + 12)) click 1
    about_box() { xwininfo -root -tree | awk '/"About": \("wendrel\.exe"/ { print $1; exit }'; }
    about_shown() { box=$(about_box); [ -n "$box" ] && viewable "$box"; }
    # Drawn: more than the box's face colour and a frame.
    about_drawn() { [ "$(import -window root -crop "$(geometry "$box" | awk '{ print $3 "x" $4 "+" $1 "+" $2 }')" +repage -format %k info: 2>/dev/null)" -gt 8 ]; }
    desktop_wait 50 about_shown || box=
    [ -n "$box" ] && desktop_wait 30 about_drawn
    shot 09-about
    check "About shows a message box captioned \"About\"" [ -n "$box" ]
    if [ -n "$box" ]; then
        read -r bx by bw bh _ <<<"$(geometry "$box")"
        convert "$out/09-about.png" -crop "${bw}x${bh}+$bx+$by" +repage "$out/09-about-box.png"
        # Five lines of text (one of them empty) stand above the OK button:
        # the box is at least that tall.
        check "the About text shows as separate lines (box height $bh)" [ "$bh" -ge 110 ]
        xdotool key Return
        desktop_wait 50 eval '! about_shown'
    fi
fi
# ---- Help: the HTML Help viewer on WRHelp.chm beside the program ------------
note "Wine's HTML Help viewer cannot draw pages without Wine Gecko: Help is checked by the viewer's process and window on WRHelp.chm"
check "WRHelp.chm lies beside the program" [ -f "$(dirname "$exe")/WRHelp.chm" ]
choose_help 10-help
check "Help starts the HTML Help viewer on WRHelp.chm (${viewer:-no process})" [ -n "$viewer" ]
check "the viewer opens a window titled \"Wendrel Help\", the help file's title" viewer_window
check "the program still runs after Help" kill -0 "$app_pid"
# The viewer is closed as its close box would: asked, not killed.
wine taskkill /IM hh.exe >/dev/null 2>&1
desktop_wait 100 eval '! viewer_running'
open_menu
if [ -n "$menu" ]; then
    # Exit is the last item.
    point_at_entry $((mx + mw / 2)) $((my + mh - 8))
    shot 11-exit-chosen
    xdotool click 1
fi
app_gone() { ! kill -0 "$app_pid" 2>/dev/null; }
ended=0
desktop_wait 100 app_gone && ended=1
check "Exit ends the process" [ $ended = 1 ]
[ $ended = 1 ] && app_pid=
desktop_wait 50 eval '! icon_docked'
shot 12-after-exit
check "the tray icon is gone" [ -z "$(icon_window)" ]

# ---- a tray at the top edge ------------------------------------------------------------
# The tray host moves to the top of the screen and the program starts again:
# above the pointer the level window would leave the monitor, so it opens
# below the pointer, at the same distance.
stop_tray
start_tray top
if start_program; then
    hover_until_shown 13-top-hover
    check "with the tray at the top edge, hover shows the level window" [ "$fv" = 1 ]
    check "its left edge is 16 px left of the pointer, its top edge 15 px below it (at $fx,$fy, pointer at $cx,$cy or $ax,$ay)" \
        rested_at $((fx + 16)) $((fy - 15))
else
    bad "the program starts again with the tray at the top edge"
fi

# ---- scaled desktops: LogPixels 144 and 192 ----------------------------------------
# Wine 8 gives every process one DPI, the LogPixels setting, and treats it as
# per-monitor aware: it stretches nothing and sends no WM_DPICHANGED.  What a
# scaled desktop shows under it is the sizes: the level window drawn at the
# scale, at the scaled distance from the pointer, and the tray icon at the
# small-icon size of that DPI (the program asks Windows for that size).
rested_near() {  # rested_near X Y: within a pixel of one of the places hover rested at
    local dx dy p
    for p in "$cx $cy" "$ax $ay"; do
        read -r dx dy <<<"$p"
        dx=$(($1 - dx)) dy=$(($2 - dy))
        [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] && return 0
    done
    return 1
}
stop_program() {
    xdotool mousemove 300 250  # off the icon: the next start's show must end on its own
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    app_pid=
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
}
stop_program
stop_tray
start_tray bottom
for dpi in 144 192; do
    stop_program
    q=$((dpi * 4 / 96))
    W=$(((26 * q + 2) / 4)) H=$(((163 * q + 2) / 4))
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$work/reg.log" 2>&1
    wine reg add 'HKCU\Software\Wine\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$work/reg.log" 2>&1
    wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$dpi" /f >>"$work/reg.log" 2>&1
    wineserver -w
    if start_program; then
        hover_until_shown "14-dpi$dpi-hover"
        read -r _ _ fw fh _ <<<"$(geometry "$(form_window)")"
        check "at $dpi dpi hover shows the level window at ${W} x ${H} (${fw} x ${fh})" [ "$fw $fh" = "$W $H" ]
        # Wine may hand the program a pointer position a pixel off where the
        # pointer rests (780 for 781 at 192 dpi: an even number, as if it
        # had been through 96 dpi coordinates and back).
        check "at $dpi dpi its left edge is $(((16 * q + 2) / 4)) px left of the pointer, its bottom edge $(((15 * q + 2) / 4)) px above it, to a pixel (at $fx,$((fy + H)), pointer at $cx,$cy or $ax,$ay)" \
            rested_near $((fx + (16 * q + 2) / 4)) $((fy + H + (15 * q + 2) / 4))
        # Wine's icon window is the small-icon width and 4 px, as high as the
        # tray lets it be.
        want=$((16 * q / 4))
        read -r _ _ iw ih _ <<<"$(geometry "$icon")"
        check "at $dpi dpi the tray icon is ${want} px wide (its window ${iw} x ${ih})" [ "$iw" = $((want + 4)) ]
    else
        bad "the program starts at $dpi dpi"
    fi
done
