// What docking asks of the X server (see TrayDock.h), through Xlib on the
// program's connection.
#pragma once

#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/TrayDock.h"

namespace wendrel::plat::x11 {

class XDockServer final : public DockServer {
public:
    // `iconName`: the icon window's name, how tools and tests find it.
    XDockServer(Connection& x, const char* iconName) : x_(x), iconName_(iconName) {}

    Window SelectionOwner() override;
    bool IsProxy(Window owner) override;
    bool IsVerticalTray(Window owner) override;
    void FollowOwner(Window owner) override;
    Window MakeIconWindow(const SlotHints& hints) override;
    void AskSlot(Window icon, const SlotHints& hints) override;
    void RequestDock(Window owner, Window icon) override;
    void HideIconWindow(Window icon) override;
    void DestroyIconWindow(Window icon) override;

private:
    Connection& x_;
    const char* iconName_;
};

}  // namespace wendrel::plat::x11
