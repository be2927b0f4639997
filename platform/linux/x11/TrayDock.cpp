// Docking the icon in the tray (see TrayDock.h).
#include "platform/linux/x11/TrayDock.h"

namespace wendrel::plat::x11 {

bool TrayDock::Dock(Window owner, const SlotHints& hints) {
    // The old icon goes before the new owner is known to be good, so a failed docking leaves no
    // icon at all. manager_ keeps the owner even when no window could be made, and FollowOwner
    // precedes the making, so an owner ending meanwhile is still reported.
    Undock();
    manager_ = owner;
    if (!manager_) return false;
    server_.FollowOwner(manager_);
    icon_ = server_.MakeIconWindow(manager_, hints);
    if (!icon_) return false;
    server_.RequestDock(manager_, icon_);
    return true;
}

void TrayDock::Undock() {
    if (!icon_) return;
    server_.DestroyIconWindow(icon_);
    icon_ = 0;
}

void TrayDock::OnIconReparented(Window parent) {
    if (icon_ && parent == names_.root) server_.HideIconWindow(icon_);
}

TrayDock::ManagerNews TrayDock::OnManagerEvent(const XEvent& ev) {
    if (ev.type == ClientMessage && ev.xclient.message_type == names_.manager &&
        static_cast<Atom>(ev.xclient.data.l[1]) == names_.traySelection) {
        // Only the record changes here: an icon docked with the former owner stays until Dock or
        // Undock.
        manager_ = static_cast<Window>(ev.xclient.data.l[2]);
        return ManagerNews::NewOwner;
    }
    if (ev.type == DestroyNotify && manager_ && ev.xdestroywindow.window == manager_) {
        manager_ = 0;
        return ManagerNews::OwnerGone;
    }
    return ManagerNews::Nothing;
}

}  // namespace wendrel::plat::x11
