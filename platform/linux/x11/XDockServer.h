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
    TrayOwnerKind OwnerKind(Window owner) override;
    bool IsVerticalTray(Window owner) override;
    void FollowOwner(Window owner) override;
    Window MakeIconWindow(Window owner, const SlotHints& hints) override;
    void AskSlot(Window icon, const SlotHints& hints) override;
    void RequestDock(Window owner, Window icon) override;
    void HideIconWindow(Window icon) override;
    void DestroyIconWindow(Window icon) override;

    // How the icon window made last is drawn: its visual's pixel format,
    // and whether the tray composites it with its alpha.
    struct IconSurface {
        PixelFormat format;
        IconDrawing drawing = IconDrawing::Opaque;
    };
    const IconSurface& Surface() const { return surface_; }

private:
    // The owner's offer of a 32-bit visual for its icons, if it is one.
    Visual* AlphaVisualOffered(Window owner);

    Connection& x_;
    const char* iconName_;
    IconSurface surface_;
    // The colormap of an icon window in the tray's visual.  It goes with
    // the window, or, for a window the tray took with it, at the next dock.
    XColormap colormap_;
};

}  // namespace wendrel::plat::x11
