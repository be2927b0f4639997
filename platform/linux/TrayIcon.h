// The tray icon, shown where it is best seen (TrayRule.h): docked in an
// XEmbed tray that passes it the pointer, else as a status-notifier item
// where a host shows one, else docked in whatever tray there is.  It is
// chosen again whenever the tray's owner or the watcher's changes, or a
// host comes or goes, and moves between the two, never showing both at
// once: the window layer is told (kMsgTrayRestarted) to add it again.  The
// session bus is joined only where the choice depends on it.
//
// What a status-notifier host asks of the item becomes the tray
// notifications the window layer knows (kTrayHost*), each with the point it
// concerns, and a turn of the wheel in wheel units however the host counts.
// Scroll carries no point, and in a Wayland session X cannot see
// the pointer over the host's panel: the last point a host gave stands in
// for it there, or else the screen corner nearest the panel.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/MessagePort.h"
#include "platform/linux/TrayRule.h"
#include "platform/linux/sni/HostWheel.h"
#include "platform/linux/sni/StatusItem.h"
#include "platform/linux/x11/Tray.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wendrel::plat::lnx {

// The point nearest the panel where a host's icon is likely to sit: the
// right (or lower) end of the widest strip the work area leaves at a
// monitor's edge; the top right where no panel reserves one.
Point PanelCorner(const MonitorArea& area);

class TrayIcon {
public:
    struct Desktop {
        std::function<Point()> cursor;        // the pointer, asked of X
        std::function<MonitorArea()> screen;  // the monitor and its work area
        bool wayland = false;                 // a Wayland session: X sees the pointer only over X windows
    };
    TrayIcon(x11::XEmbedTray& xembed, MessagePort& port, Desktop desktop)
        : xembed_(xembed), port_(port), desktop_(std::move(desktop)) {}

    bool Add(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip);
    bool Modify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip);
    bool Remove(Handle window, std::uint32_t id);
    // The tip alone: the XEmbed icon is not drawn again, the item sends
    // NewToolTip and no NewIcon.
    bool SetTip(Handle window, std::uint32_t id, const TrayTip& tip);
    void SetMenu(const std::vector<MenuEntry>& entries);
    // The entry chosen in a host's own menu, once: the next TrackMenu
    // answers it instead of showing ours.  0 for none.
    std::uint32_t TakeHostChoice();

    // A tray came or went.
    void OnTrayNews(x11::XEmbedTray::ManagerNews news);
    // The item and its bus, while there is one, for the loop's bus source.
    sni::StatusItem* Item() const { return status_.get(); }

private:
    bool Show();
    // What the desktop offers now; the bus is joined (once) where the
    // choice depends on it.
    TraySituation Situation(Window owner);
    x11::TrayOwnerKind KindOf(Window owner);
    sni::HostPresence Presence() const;
    void OpenBus();
    // Chosen again: the window layer adds the icon again where the choice
    // changed.
    void Reconsider();
    // Said once on standard error where nothing at all can show the icon.
    void TellIfNothingShows(const TraySituation& situation);
    bool EnterItem();
    void ShowItemTip();
    void LeaveItem();
    void OnHostActivate(Point at);
    void OnHostMenu(Point at, std::uint32_t command);
    void OnHostScroll(std::int32_t delta);
    Point HostPoint(Point given);
    void PostHost(std::uint32_t what, std::uintptr_t wParam, Point at);

    x11::XEmbedTray& xembed_;
    MessagePort& port_;
    Desktop desktop_;

    bool added_ = false;
    Handle target_ = 0;
    std::uint32_t id_ = 0;
    IconImage icon_;
    std::string tip_;
    TrayTip itemTip_;  // the item's title and text; an empty title: tip_ alone
    enum class Mode : std::uint8_t { Off, Docked, Item } mode_ = Mode::Off;
    std::unique_ptr<sni::StatusItem> status_;
    sni::HostWheel wheel_;
    bool busFailed_ = false;     // the last try to join the bus failed
    bool statusFailed_ = false;  // told once why there is no item
    bool toldNothing_ = false;   // told once that nothing can show the icon
    Window kindOf_ = 0;          // the owner last classified, and what it is
    x11::TrayOwnerKind kind_ = x11::TrayOwnerKind::NoTray;
    std::vector<MenuEntry> menu_;
    std::uint32_t hostChoice_ = 0;
    Point hostPoint_;
    bool hostPointKnown_ = false;
    static constexpr std::uint64_t kPointerReuseMs = 50;
    Point pointer_;  // as X told it, for the calls of the next kPointerReuseMs
    std::uint64_t pointerReadAt_ = 0;
    bool pointerRead_ = false;
};

}  // namespace wendrel::plat::lnx
