// The tray icon, XEmbed or status-notifier item (see TrayIcon.h).
#include "platform/linux/TrayIcon.h"

#include <cstdio>
#include <utility>

namespace wendrel::plat::lnx {

bool TrayIcon::Show() {
    // A bus that ended is joined afresh, here and never while its own
    // messages are being handled.
    if (status_ && status_->Presence() == sni::HostPresence::NoBus) status_.reset();
    busFailed_ = false;
    const Window owner = xembed_.Owner();
    const TraySituation situation = Situation(owner);
    switch (ChooseTray(situation)) {
    case TrayChoice::Item:
        if (EnterItem()) return true;
        break;  // the item's name was refused: docked, if there is a tray at all
    case TrayChoice::Wait:
        LeaveItem();
        xembed_.Undock();
        mode_ = Mode::Off;
        TellIfNothingShows(situation);
        return false;
    case TrayChoice::Dock: break;
    }
    LeaveItem();
    mode_ = Mode::Off;
    if (!xembed_.Dock(owner, target_, id_, icon_, tip_)) return false;
    mode_ = Mode::Docked;
    return true;
}

TraySituation TrayIcon::Situation(Window owner) {
    TraySituation s;
    s.tray = KindOf(owner);
    s.wayland = desktop_.wayland;
    if (!PassesPointer(s.tray, s.wayland)) OpenBus();
    s.host = Presence();
    return s;
}

x11::TrayOwnerKind TrayIcon::KindOf(Window owner) {
    if (!owner) return x11::TrayOwnerKind::NoTray;
    // Asked of X once for each owner: several round trips, and libXRes for
    // a window that names itself nowhere.
    if (owner != kindOf_) {
        kind_ = xembed_.OwnerKind(owner);
        kindOf_ = owner;
    }
    return kind_;
}

sni::HostPresence TrayIcon::Presence() const {
    if (status_) return status_->Presence();
    return busFailed_ ? sni::HostPresence::NoBus : sni::HostPresence::Asking;
}

void TrayIcon::OpenBus() {
    if (status_ || busFailed_) return;
    std::string error;
    sni::StatusItemEvents events;
    events.activate = [this](Point at) { OnHostActivate(at); };
    events.secondaryActivate = [this](Point at) { PostHost(kTrayHostSecondary, id_, HostPoint(at)); };
    events.menu = [this](Point at, std::uint32_t command) { OnHostMenu(at, command); };
    events.scroll = [this](std::int32_t delta) { OnHostScroll(delta); };
    // A watcher or a host came or went, or the bus itself ended.
    events.hostChanged = [this] { Reconsider(); };
    status_ = sni::StatusItem::Open(std::move(events), error);
    if (status_) return;
    busFailed_ = true;
    if (!statusFailed_) std::fprintf(stderr, "wendrel: no status-notifier item: %s\n", error.c_str());
    statusFailed_ = true;
}

void TrayIcon::Reconsider() {
    if (!added_) return;
    const TraySituation situation = Situation(xembed_.Owner());
    const TrayChoice choice = ChooseTray(situation);
    TellIfNothingShows(situation);
    // The bus's answer is on its way and may well change this again.
    if (choice == TrayChoice::Wait && situation.host == sni::HostPresence::Asking) return;
    const TrayChoice now = mode_ == Mode::Docked ? TrayChoice::Dock
                           : mode_ == Mode::Item ? TrayChoice::Item
                                                 : TrayChoice::Wait;
    if (choice != now) port_.PostOnce(target_, kMsgTrayRestarted);
}

void TrayIcon::TellIfNothingShows(const TraySituation& situation) {
    if (toldNothing_ || !NothingCanShow(situation)) return;
    std::fprintf(stderr, "wendrel: no tray or status-notifier watcher to show the icon; it shows once one starts\n");
    toldNothing_ = true;
}

bool TrayIcon::EnterItem() {
    // Never both: the XEmbed icon goes before the item shows.
    xembed_.Undock();
    mode_ = Mode::Off;
    ShowItemTip();
    status_->SetIcon(icon_);
    status_->SetMenu(menu_);
    wheel_.Reset();  // the host that shows it may count the wheel its own way
    if (!status_->Show()) return false;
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
    if (news == x11::XEmbedTray::ManagerNews::Nothing) return;
    kindOf_ = 0;  // whoever owns the tray now is asked afresh
    if (!added_) return;
    if (mode_ == Mode::Docked) {
        // The tray that held the icon went or gave way to another: the icon
        // goes wherever the choice says now.
        if (news == x11::XEmbedTray::ManagerNews::OwnerGone) mode_ = Mode::Off;
        port_.PostOnce(target_, kMsgTrayRestarted);
        return;
    }
    Reconsider();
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
    if (!desktop_.wayland) {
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
