// Where the tray icon goes (see TrayRule.h).
#include "platform/linux/TrayRule.h"

namespace wendrel::plat::lnx {

using sni::HostPresence;
using x11::TrayOwnerKind;

bool PassesPointer(TrayOwnerKind tray, bool wayland) { return tray == TrayOwnerKind::Tray && !wayland; }

TrayChoice ChooseTray(const TraySituation& s) {
    if (PassesPointer(s.tray, s.wayland)) return TrayChoice::Dock;
    switch (s.host) {
    case HostPresence::Host: return TrayChoice::Item;
    // A host may be a moment away (GNOME's extension starts its watcher
    // and its tray together): docking now would only move the icon again.
    case HostPresence::Asking: return TrayChoice::Wait;
    case HostPresence::NoBus:
    case HostPresence::NoWatcher:
    case HostPresence::NoHost: break;
    }
    return s.tray == TrayOwnerKind::NoTray ? TrayChoice::Wait : TrayChoice::Dock;
}

bool NothingCanShow(const TraySituation& s) {
    return s.tray == TrayOwnerKind::NoTray && (s.host == HostPresence::NoBus || s.host == HostPresence::NoWatcher);
}

}  // namespace wendrel::plat::lnx
