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
repo=$(cd "$here/../../.." && pwd)
build=${1:-$repo/build/win64}
lib=$build/platform/win32/libwendrel_platform_win32.a
loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine || true)
passed=0 failed=0
finish() { echo "$passed passed, $failed failed"; [ "$failed" -eq 0 ]; exit $?; }
if [ ! -f "$lib" ] || [ -z "$loader" ] || ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "SKIP - needs $lib (scripts/build-windows.sh), 64-bit Wine and x86_64-w64-mingw32-g++-posix"
    echo "0 passed, 0 failed"
    exit 77
fi

work=$(mktemp -d /tmp/wendrel-e2e-handles.XXXXXX)
xvfb_pid=
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' WINELOADER=$loader
cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

if ! x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -I"$repo" "$here/handle_cycles.cpp" "$lib" -o "$work/handle_cycles.exe" \
    -static -static-libgcc -static-libstdc++ -luser32 -lgdi32 -lshell32 -lole32 -lwinmm -luuid; then
    failed=$((failed + 1)); echo "FAIL - the probe builds against $lib"; finish
fi

n=90
while [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 800x600x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
"$loader" wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
# No window manager here: see run.sh.
"$loader" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
wineserver -w

if result=$(timeout 900 "$loader" "$work/handle_cycles.exe" 2>/dev/null | tr -d '\r'); then
    passed=$((passed + 1)); echo "ok   - $result"
else
    failed=$((failed + 1)); echo "FAIL - ${result:-the probe did not finish}"
fi
finish
