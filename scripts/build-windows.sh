#!/bin/sh
# Builds the Windows program twice with Debian's mingw-w64 cross compilers
# (warnings are errors):
#   build/win64  x86_64  and  build/win32  i686
# (under $WENDREL_BUILD_ROOT instead of build/ when that is set)
# then prints each executable's size and the DLLs it imports (system DLLs
# only: the C and C++ runtimes are linked in).
#   scripts/build-windows.sh [Release|Debug]
set -eu
cd "$(dirname "$0")/.."
config=${1:-Release}
jobs=${JOBS:-2}
root=${WENDREL_BUILD_ROOT:-build}

for pair in win64:x86_64 win32:i686; do
    dir=$root/${pair%%:*}
    arch=${pair#*:}
    cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/mingw-$arch.cmake" \
        -DCMAKE_BUILD_TYPE="$config" -DWENDREL_WERROR=ON -DWENDREL_TESTS=OFF -DWENDREL_BENCH=OFF
    cmake --build "$dir" -j "$jobs" --target wendrel wendrel_help
done

status=0
for pair in win64:x86_64 win32:i686; do
    dir=$root/${pair%%:*}
    arch=${pair#*:}
    exe=$(find "$dir" -maxdepth 3 -iname wendrel.exe | head -n 1)
    if [ -z "$exe" ]; then
        echo "$dir: no wendrel.exe" >&2
        status=1
        continue
    fi
    echo "$exe: $(stat -c %s "$exe") bytes"
    "$arch-w64-mingw32-objdump" -p "$exe" | grep 'DLL Name' | sed 's/^[[:space:]]*/  /'
done
exit $status
