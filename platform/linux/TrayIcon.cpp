// The tray icon, XEmbed or status-notifier item (see TrayIcon.h).
#include "platform/linux/TrayIcon.h"

#include <cstdio>
#include <utility>

namespace wendrel::plat::lnx {

bool TrayIcon::Show() {
    const Window owner = xembed_.Owner();
    if (owner && !xembed_.IsProxy(owner))
        LeaveItem();
    else if (EnterItem())
        return true;
    // With no session bus, a proxy's icon is better than none.
    if (!xembed_.Dock(owner, target_, id_, icon_, tip_)) return false;
    mode_ = Mode::Docked;
    return true;
}

bool TrayIcon::EnterItem() {
    // Never both: the XEmbed icon goes before the item shows.
    xembed_.Undock();
    mode_ = Mode::Off;
    if (!status_) {
        std::string error;
        sni::StatusItemEvents events;
        events.activate = [this](Point at) { OnHostActivate(at); };
        events.secondaryActivate = [this](Point at) { PostHost(kTrayHostSecondary, id_, HostPoint(at)); };
        events.menu = [this](Point at, std::uint32_t command) { OnHostMenu(at, command); };
        events.scroll = [this](std::int32_t delta) { OnHostScroll(delta); };
        events.lost = [this] {
            // The session bus ended: show the icon whichever way is left.
            if (added_ && mode_ == Mode::Item) {
                mode_ = Mode::Off;
                port_.Post(target_, kMsgTrayRestarted, 0, 0);
            }
        };
        status_ = sni::StatusItem::Open(std::move(events), error);
        if (!status_) {
            if (!statusFailed_) std::fprintf(stderr, "wendrel: no status-notifier item: %s\n", error.c_str());
            statusFailed_ = true;
            return false;
        }
    }
    ShowItemTip();
    status_->SetIcon(icon_);
    status_->SetMenu(menu_);
    wheel_.Reset();  // the host that shows it may count the wheel its own way
    if (!status_->Show()) {
        status_.reset();  // a lost bus is joined afresh next time
        return false;
    }
    mode_ = Mode::Item;
    return true;
}

void TrayIcon::LeaveItem() {
    if (status_) status_->Hide();
    if (mode_ == Mode::Item) mode_ = Mode::Off;
}

bool TrayIcon::Add(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    added_ = true;
    target_ = window;
    id_ = id;
    icon_ = icon;
    tip_ = tip;
    itemTip_ = {};
    return Show();
}

bool TrayIcon::Modify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    if (!added_ || target_ != window || id_ != id) return false;
    icon_ = icon;
    if (tip != tip_) {
        tip_ = tip;
        itemTip_ = {};
    }
    xembed_.SetPicture(icon_, tip_);
    if (status_) {
        ShowItemTip();
        status_->SetIcon(icon_);
    }
    return true;
}

bool TrayIcon::SetTip(Handle window, std::uint32_t id, const TrayTip& tip) {
    if (!added_ || target_ != window || id_ != id) return false;
    tip_ = tip.line;
    itemTip_ = tip;
    xembed_.SetTip(tip_);
    if (status_) ShowItemTip();
    return true;
}

void TrayIcon::ShowItemTip() {
    if (itemTip_.title.empty())
        status_->SetTip(tip_, "");
    else
        status_->SetTip(itemTip_.title, itemTip_.text);
}

void TrayIcon::SetMenu(const std::vector<MenuEntry>& entries) {
    menu_ = entries;
    if (status_) status_->SetMenu(entries);
}

bool TrayIcon::Remove(Handle window, std::uint32_t id) {
    if (!added_ || target_ != window || id_ != id) return false;
    added_ = false;
    LeaveItem();
    mode_ = Mode::Off;
    xembed_.Undock();
    return true;
}

std::uint32_t TrayIcon::TakeHostChoice() { return std::exchange(hostChoice_, 0); }

void TrayIcon::OnTrayNews(x11::XEmbedTray::ManagerNews news) {
    if (!added_) return;
    switch (news) {
    case x11::XEmbedTray::ManagerNews::NewOwner:
        // A proxy that turns icons into status-notifier items shows ours no
        // better than our own item does.
        if (!(mode_ == Mode::Item && xembed_.IsProxy(xembed_.Manager()))) port_.Post(target_, kMsgTrayRestarted, 0, 0);
        break;
    case x11::XEmbedTray::ManagerNews::OwnerGone:
        // The tray went: the icon moves to a status-notifier item, if a
        // session bus will take one, until a tray comes again.
        if (mode_ == Mode::Docked) {
            mode_ = Mode::Off;
            port_.Post(target_, kMsgTrayRestarted, 0, 0);
        }
        break;
    case x11::XEmbedTray::ManagerNews::Nothing: break;
    }
}

void TrayIcon::PostHost(std::uint32_t what, std::uintptr_t wParam, Point at) {
    if (!added_) return;
    port_.PostAt(target_, kMsgTrayIcon, wParam, static_cast<std::intptr_t>(what), at);
}

void TrayIcon::OnHostActivate(Point at) { PostHost(kTrayHostActivate, id_, HostPoint(at)); }

void TrayIcon::OnHostMenu(Point at, std::uint32_t command) {
    hostChoice_ = command;
    PostHost(kTrayHostMenu, id_, HostPoint(at));
}

void TrayIcon::OnHostScroll(std::int32_t delta) {
    const std::int32_t wheel = wheel_.Take(delta, MonotonicMs());
    if (wheel != 0) PostHost(kTrayHostScroll, PackWheel(wheel, id_), HostPoint(Point{0, 0}));
}

Point TrayIcon::HostPoint(Point given) {
    // Hosts that know no point send (0, 0).
    if (given != Point{0, 0}) {
        hostPoint_ = given;
        hostPointKnown_ = true;
        return given;
    }
    if (desktop_.pointerReadable) {
        // Each read is a round trip to the X server, the most a host's
        // call costs: calls that follow closely (a host scrolling fast)
        // share one read, as the pointer over the panel hardly moves.
        const std::uint64_t now = MonotonicMs();
        if (!pointerRead_ || now - pointerReadAt_ >= kPointerReuseMs) {
            pointer_ = desktop_.cursor();
            pointerReadAt_ = now;
            pointerRead_ = true;
        }
        return pointer_;
    }
    return hostPointKnown_ ? hostPoint_ : PanelCorner(desktop_.screen());
}

Point PanelCorner(const MonitorArea& area) {
    const Rect& m = area.monitor;
    const Rect& w = area.work;
    const int top = w.top - m.top, bottom = m.bottom - w.bottom, left = w.left - m.left, right = m.right - w.right;
    // The panel is where the work area leaves the widest strip; trays sit at
    // its right (or lower) end.
    if (bottom > 0 && bottom >= top && bottom >= left && bottom >= right) return {m.right - 1, m.bottom - 1};
    if (top > 0 && top >= left && top >= right) return {m.right - 1, m.top};
    if (left > 0 && left >= right) return {m.left, m.bottom - 1};
    if (right > 0) return {m.right - 1, m.bottom - 1};
    // No panel told of (a Wayland panel reserves no X work area): the top
    // bar most such desktops start with.
    return {m.right - 1, m.top};
}

}  // namespace wendrel::plat::lnx
