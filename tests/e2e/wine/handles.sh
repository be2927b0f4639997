#!/bin/bash
# Handle-leak check of the Windows backend under Wine: builds
# handle_cycles.cpp against the backend library of a Windows build and runs
# it on a virtual X screen.  Wine gives a process room for about 65,000 GDI
# and 32,000 USER objects; the probe runs more cycles than that, so a single
# handle kept per cycle makes it fail.  Takes some minutes (every cycle goes
# to the X server and the tray), hence apart from run.sh.
#
#   tests/e2e/wine/handles.sh [build/win64]
#
# Needs: wine (64-bit), xvfb, the mingw-w64 x86_64 compiler, a win64 build.
# Prints "N passed, N failed" last; exits 1 on a failure, 77 when skipped.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../lib/harness.sh
. "$here/../lib/harness.sh"
e2e_begin wine-handles 1200 "$@"
build=${1:-$ROOT/build/win64}
lib=$build/platform/win32/libwendrel_platform_win32.a
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine || true)
if [ ! -f "$lib" ] || [ -z "$loader" ] || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    skip "needs $lib (scripts/build-windows.sh), 64-bit Wine and x86_64-w64-mingw32-g++-posix"
fi

work=$(mktemp -d /tmp/wendrel-e2e-handles.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINELOADER=$loader
at_exit 'wineserver -k 2>/dev/null; desktop_stop; rm -rf "$work"'

if ! x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -I"$ROOT" "$here/handle_cycles.cpp" "$lib" -o "$work/handle_cycles.exe" \
    -static -static-libgcc -static-libstdc++ -luser32 -lgdi32 -lshell32 -lole32 -lwinmm -luuid; then
    bad "the probe builds against $lib"; exit 1
fi

DESKTOP_SOUND=none DESKTOP_TRAY=0 desktop_start 800x600 || { bad "start Xvfb"; exit 1; }
"$loader" wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# No window manager here: see session.sh.
"$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w

if result=$(timeout 900 "$loader" "$work/handle_cycles.exe" 2>/dev/null | tr -d '\r'); then
    ok "$result"
else
    bad "${result:-the probe did not finish}"
fi
