// The notification-area icon through the freedesktop system-tray protocol:
// we make a small window, ask the owner of _NET_SYSTEM_TRAY_S<screen> to
// embed it (XEmbed), ask for a square slot as deep as the tray, draw the
// picture for whatever size the tray gives us (IconSlot.h), and turn pointer input on it into the raw tray
// notifications (move, down, up, double-click) the window layer expects.  Like a system tray on Windows, it shows the
// tip once the pointer has rested on the icon.
//
// Whether to dock at all is the backend's choice (a status-notifier item may
// serve better); this part says what the tray's owner is and what its
// messages mean.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/EventSource.h"
#include "platform/linux/MessagePort.h"
#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/IconSlot.h"
#include "platform/linux/x11/Pointer.h"
#include "platform/linux/x11/Popups.h"
#include "platform/linux/x11/Windows.h"

#include <cstdint>
#include <string>
#include <vector>

namespace wendrel::plat::x11 {

class XEmbedTray final : public lnx::EventSource {
public:
    XEmbedTray(Connection& x, Pointer& pointer, Popups& popups, NativeWindows& windows, lnx::MessagePort& port)
        : x_(x), pointer_(pointer), popups_(popups), windows_(windows), port_(port) {}

    // The owner of the tray selection, 0 for none.
    Window Owner() const;
    // Whether that owner is only a proxy that hands icons on as
    // status-notifier items.
    bool IsProxy(Window owner) const;

    // Docks a fresh icon window in the tray that `owner` owns, telling
    // `target` of input with the icon's id; false for no owner.
    bool Dock(Window owner, Handle target, std::uint32_t id, const IconImage& icon, const std::string& tip);
    // Takes the icon out of the tray (the host drops an icon whose window
    // is destroyed).
    void Undock();
    void SetPicture(const IconImage& icon, const std::string& tip);
    // The tip's text alone: no drawing, no request to the X server.  A tip
    // showing now keeps its text until it shows again.
    void SetTip(const std::string& tip) { tip_ = tip; }
    // The icon window's name, the same whatever the tip says (the tip
    // changes with the level): how tools and tests find the window.
    static constexpr const char* kWindowName = "Wendrel tray icon";

    Window IconWindow() const { return win_.get(); }
    Window Manager() const { return manager_; }
    void HandleIconEvent(XEvent& ev);

    // What a message on the root or from the tray's owner says.
    enum class ManagerNews : std::uint8_t { Nothing, NewOwner, OwnerGone };
    ManagerNews HandleManagerEvent(const XEvent& ev);

    // The drawing that size changes and exposures ask for, and the tip's
    // deadline, in the loop.
    bool HandleDue() override;
    std::uint64_t Deadline(std::uint64_t now) override;

private:
    void Draw();
    void SetSlotHints();
    void ForgetWindow();
    void ArmTip();
    void CancelTip();

    Connection& x_;
    Pointer& pointer_;
    Popups& popups_;
    NativeWindows& windows_;
    lnx::MessagePort& port_;

    Handle target_ = 0;
    std::uint32_t id_ = 0;
    IconImage icon_;
    std::string tip_;
    XWindow win_;
    Window manager_ = 0;
    int width_ = 16, height_ = 16;
    int slotWidth_ = 16, slotHeight_ = 16;  // as the server last said
    bool verticalTray_ = false;
    SlotHints hints_;       // what the window asks of the tray
    bool drawDue_ = false;  // the window's size or exposure changed since the last drawing
    // double-click detection
    unsigned lastButton_ = 0;
    Time lastPressTime_ = 0;
    int lastPressX_ = 0, lastPressY_ = 0;
    bool lastWasDouble_ = false;
    // The tip: once the pointer has rested on the icon, until it leaves or presses.
    std::uint64_t tipDue_ = kNoDeadline;
    XWindow tipWin_;
    std::vector<std::string> tipLines_;
};

}  // namespace wendrel::plat::x11
