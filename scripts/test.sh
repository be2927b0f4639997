#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test:
#   1. unit and scenario tests (simulated platform), warnings as errors
#   2. the same under the address and undefined-behaviour sanitizers
#   3. fuzz targets (libFuzzer, address and undefined-behaviour sanitizers), briefly, on their seed corpus
#   4. end to end: the Linux program under Xvfb with a tray host and PulseAudio
#   5. the Linux program on a screen resized with xrandr and on two monitors (Xephyr inside Xvfb),
#      then on a desktop scaled to 2x and 1.5x (Xft.dpi set with xrdb, a 48 px tray)
#   6. the Linux program's status-notifier item at the D-Bus level (own bus, watcher, trayer)
#   7. the Linux volume checks again, on PipeWire's pulse server with WirePlumber
#   8. the Linux program in waybar's tray under a headless sway, through XWayland
#      (and its hot keys in a Wayland session through the desktop portal's global
#      shortcuts: KDE's kglobalaccel, its portal backend and xdg-desktop-portal)
#   9. the Linux program against sound servers that flood it, stall, hang or send garbage
#  10. the Debian package: built, checked with lintian, installed, used, purged
#  11. the Windows program, cross-built for 32 and 64 bits
#  12. the Windows backend's own tests, cross-built, under Wine
#  13. the 64-bit Windows program end to end under Wine
#  14. the Windows zips and installers, built, then installed and uninstalled under Wine
# (tests/e2e/desktops/run.sh, the program in the panels Debian ships, is run on its own:
#  scripts/deps.sh desktops installs what it needs.)
# Ends with one line "stages: N passed, N failed, N skipped"; exits non-zero if any failed.
# A stage that cannot run on this machine says why and exits 77: it counts as skipped.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh all || { echo "stages: 0 passed, 1 failed, 0 skipped"; exit 1; }

passed=0
failed=0
skipped=0
failures=()
skips=()
stage() {
  local name=$1; shift
  echo
  echo "=== $name"
  "$@"
  case $? in
    0) passed=$((passed + 1)) ;;
    77) skipped=$((skipped + 1)); skips+=("$name") ;;
    *) failed=$((failed + 1)); failures+=("$name") ;;
  esac
}

jobs=$(nproc)
unit() {
  local preset=$1
  cmake --preset "$preset" >/dev/null &&
    cmake --build --preset "$preset" -j"$jobs" &&
    ctest --preset "$preset" -j"$jobs"
}

stage "unit and scenario tests" unit ci
stage "unit and scenario tests under sanitizers" unit asan
stage "fuzz targets, briefly, on their seed corpus" scripts/fuzz.sh
stage "Linux program end to end" tests/e2e/linux/run.sh build/ci/app/wendrel
monitors_and_scales() {
    local monitors=0
    tests/e2e/linux/monitors.sh build/ci/app/wendrel || monitors=$?
    tests/e2e/linux/scale.sh build/ci/app/wendrel || return $?
    return $monitors
}
stage "Linux program on a resized screen, on two monitors and at 2x and 1.5x" monitors_and_scales
stage "Linux status-notifier item at the D-Bus level" tests/e2e/sni/run.sh build/ci/app/wendrel
stage "Linux volume end to end on PipeWire" tests/e2e/linux/run.sh --sound pipewire build/ci/app/wendrel
stage "Linux program in waybar's tray under sway" tests/e2e/sway/run.sh build/ci/app/wendrel
stage "Linux hot keys through the desktop portal (KDE 5.27's chain)" tests/e2e/portal/run.sh build/ci/app/wendrel
stage "Linux program against hostile sound servers" tests/e2e/hostile/run.sh build/ci/app/wendrel
stage "Debian package: lintian, install, use, purge" tests/e2e/deb/run.sh
stage "Windows program cross-built, 32 and 64 bits" scripts/build-windows.sh
stage "Windows backend tests under Wine" tests/platform/win32/run.sh
stage "Windows program end to end under Wine" tests/e2e/wine/run.sh build/win64/app/Wendrel.exe
windows_downloads() { scripts/package-windows.sh && tests/e2e/wine/installer.sh build/dist; }
stage "Windows installer and zips under Wine" windows_downloads

echo
[ ${#skips[@]} -eq 0 ] || printf 'skipped stage: %s\n' "${skips[@]}"
[ ${#failures[@]} -eq 0 ] || printf 'failed stage: %s\n' "${failures[@]}"
echo "stages: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
