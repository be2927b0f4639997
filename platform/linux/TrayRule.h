// Where the tray icon goes, from what the desktop offers: docked in the
// XEmbed tray, a status-notifier item, or nowhere yet.
//
// Only an XEmbed tray that hands the pointer to our own icon window gives
// hover and press-and-hold, so it comes first.  Where none does, an item
// shown by a host serves better than a tray that passes on less: KDE's
// proxy, GNOME Shell's tray, lxqt-panel's, and any XEmbed tray in a Wayland
// session, since Xwayland sees no pointer over the compositor's own panel.
// Where no host shows items, such a tray still beats no icon at all.
#pragma once

#include "platform/linux/sni/HostPresence.h"
#include "platform/linux/x11/TrayOwner.h"

#include <cstdint>

namespace wendrel::plat::lnx {

enum class TrayChoice : std::uint8_t { Dock, Item, Wait };

struct TraySituation {
    x11::TrayOwnerKind tray = x11::TrayOwnerKind::NoTray;
    bool wayland = false;  // a Wayland session, the program on Xwayland
    sni::HostPresence host = sni::HostPresence::Asking;
};

// Whether the tray hands the pointer to its icons.  Where it does, the bus
// is never asked (nor libdbus loaded): the answer cannot change the choice.
bool PassesPointer(x11::TrayOwnerKind tray, bool wayland);

TrayChoice ChooseTray(const TraySituation& s);

// Whether nothing at all can show the icon as things stand (GNOME Shell
// without its AppIndicator extension): no tray, and no watcher to take an
// item.  A watcher whose host has not come yet is a desktop starting up.
bool NothingCanShow(const TraySituation& s);

}  // namespace wendrel::plat::lnx
