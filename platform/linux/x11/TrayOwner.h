// Who owns the XEmbed tray, as far as it matters to where the icon goes: a
// tray that shows our own icon window and lets the pointer reach it, or one
// of the hosts known to pass on less than that, each told apart by the
// program behind the tray's selection window:
//   - KDE Plasma's xembedsniproxy turns XEmbed icons into status-notifier
//     items and passes on only synthetic clicks;
//   - GNOME Shell's tray (the AppIndicator extension's) passes on only
//     clicks, the press and the release together, and in a Wayland session
//     Xwayland never sees the pointer over the shell's top bar;
//   - lxqt-panel's tray keeps the icon window in a container of its own
//     and shows a scaled copy of it, which no pointer event reaches.
// Over each of these the icon is better shown as an item of our own.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <string>

namespace wendrel::plat::x11 {

class Connection;

enum class TrayOwnerKind : std::uint8_t {
    NoTray,      // nobody owns the tray selection
    Tray,        // any other tray: our window in the panel, the pointer on it
    SniProxy,    // xembedsniproxy
    GnomeShell,  // GNOME Shell's legacy tray
    LxqtPanel,   // lxqt-panel's tray
};

// The host the names a window or its process carry (one or more, any
// separator, in any case) name; Tray where they name none of them.
TrayOwnerKind TrayOwnerKindOfNames(const std::string& names);

// What the owner window says of itself: its WM_NAME, _NET_WM_NAME and
// WM_CLASS, one a line, and its _NET_WM_PID (0: none).
struct TrayOwnerSelf {
    std::string names;
    long pid = 0;
};

// The rule, apart from X and /proc so that it can be tried on its own: the
// names the window carries, else its process's name, else, for a window
// that names itself nowhere, the name of the process the X server says
// made it (`serverPid`, 0 where it cannot say).  `processName` reads a
// process's name ("" where there is none).  Never NoTray: there is an owner.
TrayOwnerKind ClassifyTrayOwner(const TrayOwnerSelf& self, const std::function<long()>& serverPid,
                                const std::function<std::string(long)>& processName);

// A process's name as the kernel keeps it (/proc/PID/comm), without the
// line end; "" for no such process.
std::string ProcessName(long pid);

// Who owns the tray through `owner` (NoTray for 0).  A window that names
// itself nowhere is looked up through the X-Resource extension (libXRes,
// loaded then); without it, or for a window gone meanwhile, the owner
// counts as an ordinary tray.
TrayOwnerKind ClassifyTrayOwnerWindow(const Connection& x, Window owner);

}  // namespace wendrel::plat::x11
