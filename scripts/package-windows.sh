#!/bin/sh
# Builds the Windows downloads into build/dist (under $WENDREL_BUILD_ROOT
# instead of build/ when that is set):
#   Wendrel-<version>-win64.zip, -win32.zip     Wendrel.exe, WRHelp.chm and LICENSE.txt
#   Wendrel-<version>-setup-x64.exe             installer for 64-bit Windows
#   Wendrel-<version>-setup-x86.exe             installer for 32-bit Windows
# after building both programs and their help (scripts/build-windows.sh).
# The installers are made with NSIS from packaging/windows/wendrel.nsi.
#   scripts/package-windows.sh
set -eu
cd "$(dirname "$0")/.."
root=${WENDREL_BUILD_ROOT:-build}
for tool in makensis zip chmcmd; do
    command -v "$tool" >/dev/null || { echo "$0: $tool is missing (scripts/deps.sh all installs it)" >&2; exit 1; }
done

scripts/build-windows.sh Release

version=$(sed -n 's/^project(Wendrel VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "$0: no project version in CMakeLists.txt" >&2; exit 1; }
short=${version%.*}  # 1.1.0 -> 1.1
dist=$root/dist
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# The zips carry the time of the last commit, not of the build: the same
# sources give the same archive.
stamp=$(git log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || echo 202601010000)
# The licence goes beside the program as LICENSE.txt, with the line ends
# that every Windows editor shows as lines.
sed 's/$/\r/' LICENSE >"$stage/LICENSE.txt"
touch -t "$stamp" "$stage/LICENSE.txt"

for pair in win64:x64 win32:x86; do
    bits=${pair%%:*}
    arch=${pair#*:}
    app=$PWD/$root/$bits/app
    for f in Wendrel.exe WRHelp.chm; do
        [ -f "$app/$f" ] || { echo "$0: $app/$f was not built" >&2; exit 1; }
    done

    zipfile=$dist/Wendrel-$short-$bits.zip
    rm -f "$zipfile"
    mkdir -p "$stage/$bits"
    cp "$app/Wendrel.exe" "$app/WRHelp.chm" "$stage/$bits/"
    cp -p "$stage/LICENSE.txt" "$stage/$bits/"
    touch -t "$stamp" "$stage/$bits/Wendrel.exe" "$stage/$bits/WRHelp.chm"
    (cd "$stage/$bits" && zip -q -X -9 "$zipfile" Wendrel.exe WRHelp.chm LICENSE.txt)

    makensis -V2 -DARCH="$arch" -DVERSION="$version" -DSHORT_VERSION="$short" -DSRC="$app" \
        -DLICENSE="$stage/LICENSE.txt" -DICON="$PWD/res/wendrel.ico" \
        -DOUTFILE="$dist/Wendrel-$short-setup-$arch.exe" packaging/windows/wendrel.nsi
done

for f in "$dist"/Wendrel-"$short"-*; do
    echo "$f: $(stat -c %s "$f") bytes"
done
