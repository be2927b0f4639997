// Who owns the XEmbed tray: a real tray, which shows our own icon window
// and lets the pointer reach it, or a proxy that turns XEmbed icons into
// status-notifier items and passes on only synthetic clicks (KDE Plasma's
// xembedsniproxy).  Over a proxy the icon is better shown as an item of
// our own.
#pragma once

#include "platform/linux/x11/Connection.h"

#include <functional>
#include <string>

namespace wendrel::plat::x11 {

// Whether the names a window or its process carry (one or more, any
// separator) name a proxy that hands icons on as status-notifier items.
bool IsStatusNotifierProxyName(const std::string& names);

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
// process's name ("" where there is none).
bool IsStatusNotifierProxyOwner(const TrayOwnerSelf& self, const std::function<long()>& serverPid,
                                const std::function<std::string(long)>& processName);

// A process's name as the kernel keeps it (/proc/PID/comm), without the
// line end; "" for no such process.
std::string ProcessName(long pid);

// Whether the window that owns the tray selection belongs to a
// status-notifier proxy.  A window that names itself nowhere is looked up
// through the X-Resource extension (libXRes, loaded then); without it, or
// for a window gone meanwhile, the owner counts as a real tray.
bool IsStatusNotifierProxyWindow(const Connection& x, Window owner);

}  // namespace wendrel::plat::x11
