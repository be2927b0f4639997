#!/usr/bin/env bash
# Builds the Debian package of the Linux program:
#   scripts/package-linux.sh     writes build/dist/wendrel_<version>_<arch>.deb
# An optimised build of its own (build/deb, tests and benchmarks left out),
# with Debian's hardening flags, installed under /usr and packed by CPack;
# the package's dependencies come from dpkg-shlibdeps.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh package

# Debian's compiler and linker flags, every hardening option on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
export CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"

build=build/deb
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DWENDREL_TESTS=OFF -DWENDREL_BENCH=OFF -DWENDREL_PACKAGE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -rf "$build/cpack"
(cd "$build" && cpack -G DEB -B cpack >/dev/null)

mkdir -p build/dist
rm -f build/dist/wendrel_*.deb
cp "$build"/cpack/wendrel_*.deb build/dist/
ls build/dist/wendrel_*.deb
