// The notification-area icon through the freedesktop system-tray protocol:
// a small window of ours that the owner of _NET_SYSTEM_TRAY_S<screen>
// embeds (XEmbed), drawn for whatever slot the tray gives it, turning
// pointer input on it into the raw tray notifications (move, down, up,
// double-click) the window layer expects, with a tip once the pointer rests
// on it.  The whole only routes: each concern is a part that owns its state
// (TrayDock.h, TraySlot.h, TrayClicks.h, IconTip.h).
//
// Whether to dock at all is the backend's choice (a status-notifier item may
// serve better); this part says what the tray's owner is and what its
// messages mean.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/EventSource.h"
#include "platform/linux/MessagePort.h"
#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/IconTip.h"
#include "platform/linux/x11/Pointer.h"
#include "platform/linux/x11/Popups.h"
#include "platform/linux/x11/TrayClicks.h"
#include "platform/linux/x11/TrayDock.h"
#include "platform/linux/x11/TraySlot.h"
#include "platform/linux/x11/Windows.h"
#include "platform/linux/x11/XDockServer.h"
#include "platform/linux/x11/XTipDesktop.h"

#include <cstdint>
#include <string>

namespace wendrel::plat::x11 {

class XEmbedTray final : public lnx::EventSource {
public:
    XEmbedTray(Connection& x, Pointer& pointer, Popups& popups, NativeWindows& windows, lnx::MessagePort& port);

    // The owner of the tray selection, 0 for none.
    Window Owner() { return server_.SelectionOwner(); }
    // Who that owner is: a tray that passes the pointer on, or a host known
    // to pass on less (TrayOwner.h).
    TrayOwnerKind OwnerKind(Window owner) { return server_.OwnerKind(owner); }

    // Docks a fresh icon window in the tray that `owner` owns, telling
    // `target` of input with the icon's id; false for no owner.
    bool Dock(Window owner, Handle target, std::uint32_t id, const IconImage& icon, const std::string& tip);
    // Takes the icon out of the tray (the host drops an icon whose window
    // is destroyed).
    void Undock();
    void SetPicture(const IconImage& icon, const std::string& tip);
    // The tip's text alone: no drawing, no request to the X server.  A tip
    // showing now keeps its text until it shows again.
    void SetTip(const std::string& tip) { tip_.SetText(tip); }
    // The icon window's name, the same whatever the tip says (the tip
    // changes with the level): how tools and tests find the window.
    static constexpr const char* kWindowName = "Wendrel tray icon";

    Window IconWindow() const { return dock_.IconWindow(); }
    Window Manager() const { return dock_.Manager(); }
    void HandleIconEvent(XEvent& ev);

    using ManagerNews = TrayDock::ManagerNews;
    ManagerNews HandleManagerEvent(const XEvent& ev) { return dock_.OnManagerEvent(ev); }

    // The drawing that size changes and exposures ask for, and the tip's
    // deadline, in the loop.
    bool HandleDue() override;
    std::uint64_t Deadline(std::uint64_t) override { return tip_.Deadline(); }

private:
    void Draw();
    void Notify(std::uint32_t what) { port_.Post(target_, kMsgTrayIcon, id_, what); }
    void Deliver(const Click& click);

    Connection& x_;
    Pointer& pointer_;
    NativeWindows& windows_;
    lnx::MessagePort& port_;
    // The X sides first: the parts use them to the last.
    XDockServer server_;
    XTipDesktop tipDesktop_;

    TrayDock dock_;
    TraySlot slot_;
    TrayClicks clicks_;
    IconTip tip_;
    // whom input is told to, and what is drawn
    Handle target_ = 0;
    std::uint32_t id_ = 0;
    IconImage icon_;
};

}  // namespace wendrel::plat::x11
