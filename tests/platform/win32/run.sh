#!/bin/bash
# The Windows backend's tests: cross-builds them for x86_64 with mingw-w64
# (in $WENDREL_BUILD_ROOT/win64-tests, default build/win64-tests) and runs
# them under 64-bit Wine, in a fresh prefix with Wine's null display driver:
# windows, hooks and message queues work without any X server.
#
#   tests/platform/win32/run.sh [gtest arguments...]
#
# Needs: wine (64-bit), g++-mingw-w64-x86-64, googletest (the sources in
# /usr/src/googletest).  Exits with the tests' status, 77 when this machine
# cannot run 64-bit Wine (skipped).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
build=${WENDREL_BUILD_ROOT:-$repo/build}/win64-tests
jobs=${JOBS:-2}

loader=/usr/lib/wine/wine64
[ -x "$loader" ] || loader=$(command -v wine64 || true)
if [ -z "$loader" ] || ! "$loader" --version >/dev/null 2>&1; then
    echo "SKIP - this machine cannot run 64-bit Wine"
    exit 77
fi

# GoogleTest needs the C++ thread library, which only the posix-thread
# flavour of the cross compiler has; the program itself is built without it.
cmake -S "$repo" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/toolchains/mingw-x86_64.cmake" \
    -DWENDREL_MINGW_FLAVOUR=posix -DCMAKE_BUILD_TYPE=Debug -DWENDREL_TESTS=ON -DWENDREL_WERROR=ON -DWENDREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target wendrel_win32_tests

work=$(mktemp -d /tmp/wendrel-win32-tests.XXXXXX)
# No debugger on a crash: the run ends with a failure instead of waiting.
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=;winedbg.exe=d' WINELOADER=$loader
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
unset DISPLAY
"$loader" wineboot -i >"$work/wineboot.log" 2>&1
"$loader" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
wineserver -w

timeout 300 "$loader" "$build/tests/platform/win32/wendrel_win32_tests.exe" "$@" | tr -d '\r'
