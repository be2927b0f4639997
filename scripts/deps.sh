#!/usr/bin/env bash
# Installs the Debian packages the project needs.  Usage:
#   scripts/deps.sh build      compilers, libraries, test and benchmark frameworks
#   scripts/deps.sh desktop    + a self-contained desktop (Xvfb, tray host, sound server)
#   scripts/deps.sh package    + what builds the Debian package (scripts/package-linux.sh)
#   scripts/deps.sh fuzz       + clang and its libFuzzer and sanitizer runtimes (scripts/fuzz.sh)
#   scripts/deps.sh panels     + the desktop and the XEmbed trays of xfce4-panel, mate-panel and tint2
#   scripts/deps.sh portal     + the desktop and KDE's global-shortcuts chain: the desktop portal,
#                              its KDE backend and kglobalaccel (tests/e2e/portal)
#   scripts/deps.sh desktops   + the desktops' own panels and shells that tests/e2e/desktops
#                              runs the program in (Xfce, MATE, LXQt, Plasma, tint2, GNOME)
#   scripts/deps.sh all        + everything the end-to-end tests, the packages, the Windows
#                              build and its downloads, and the footprint benchmark use
# Runs apt-get (as root, or through sudo) only when something is missing.
set -euo pipefail

build=(cmake g++ make pkg-config googletest libgtest-dev libgmock-dev libbenchmark-dev libstb-dev
       libx11-dev libxext-dev libdbus-1-dev libxres-dev x11proto-dev libfreetype-dev libfontconfig-dev)
desktop=(xvfb trayer pulseaudio pulseaudio-utils x11-utils x11-xserver-utils xauth imagemagick xdg-utils
         dbus-daemon python3 python3-dbus python3-gi python3-xlib libxres1)
package=(dpkg-dev file)
fuzz=(clang libclang-rt-14-dev)
package_test=(lintian dex desktop-file-utils man-db)
e2e=(xdotool xserver-xephyr libxtst-dev g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64 wine wine64 procps
     pipewire pipewire-pulse wireplumber
     sway waybar xwayland grim libwayland-dev x11-xkb-utils fonts-dejavu-core xsettingsd)
# The panels people run, each as Debian ships it and with the window manager
# it comes with: Xfce's panel (its systray plugin) with the settings daemon
# it reads its layout from, and xfwm4; MATE's panel (its notification area)
# and marco, with the MATE settings schemas marco reads; LXQt's panel and
# openbox; Plasma's shell with KWin and the services its tray uses; tint2
# and openbox; GNOME Shell with the AppIndicator extension.
desktops=(xfce4-panel xfconf xfwm4 mate-panel marco mate-settings-daemon-common lxqt-panel openbox plasma-desktop plasma-workspace kwin-x11 kded5
          tint2 gnome-shell gnome-shell-extension-appindicator xwayland)
# The Windows downloads: the help compiler, the installer maker, zip, and
# what their test reads them with.
windows=(fp-utils nsis zip unzip libchm-bin binutils)
# The XEmbed trays of desktops people run, to try the icon in each: the GTK 3
# ones offer a 32-bit visual and composite it.  The end-to-end test's own
# small tray does the same, through Composite, Damage and Render.
panels=(xfce4-panel mate-panel tint2 dbus-daemon)
e2e+=(libxcomposite-dev libxdamage-dev libxrender-dev)
# The global shortcuts of a Wayland desktop, as KDE serves them.
portal=(xdg-desktop-portal xdg-desktop-portal-kde libkf5globalaccel-bin xdotool)

want=("${build[@]}")
case "${1:-all}" in
  build) ;;
  desktop) want+=("${desktop[@]}") ;;
  package) want+=("${package[@]}") ;;
  fuzz) want+=("${fuzz[@]}") ;;
  panels) want+=("${desktop[@]}" "${panels[@]}") ;;
  portal) want+=("${desktop[@]}" "${portal[@]}") ;;
  desktops) want+=("${desktop[@]}" "${e2e[@]}" "${desktops[@]}") ;;
  all) want+=("${desktop[@]}" "${package[@]}" "${fuzz[@]}" "${package_test[@]}" "${e2e[@]}" "${windows[@]}") ;;
  *) echo "usage: $0 [build|desktop|package|fuzz|panels|portal|desktops|all]" >&2; exit 2 ;;
esac
[[ "${1:-all}" != all ]] || want+=("${portal[@]}")

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
