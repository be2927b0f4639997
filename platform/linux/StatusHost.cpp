// What a status-notifier host asks of the item, turned into the tray
// notifications the window layer knows (kTrayHost*), each with the point it
// concerns.  Scroll carries no point, and in a Wayland session X cannot see
// the pointer over the host's panel: the last point a host gave stands in
// for it there, or else the screen corner nearest the panel.
#include "platform/linux/LinuxPlatform.h"

#include <algorithm>
#include <cstdlib>

namespace wendrel::plat::x11 {

void LinuxPlatform::PostTrayHost(std::uint32_t what, std::uintptr_t wParam, Point at) {
    if (!tray_.added) return;
    queue_.push_back(Message{tray_.target, kMsgTrayIcon, wParam, static_cast<std::intptr_t>(what), TickCount(), at});
}

void LinuxPlatform::OnHostActivate(Point at) { PostTrayHost(kTrayHostActivate, tray_.id, HostPoint(at)); }

void LinuxPlatform::OnHostMenu(Point at, std::uint32_t command) {
    hostMenuChoice_ = command;
    PostTrayHost(kTrayHostMenu, tray_.id, HostPoint(at));
}

void LinuxPlatform::OnHostScroll(std::int32_t delta) {
    const std::int32_t clamped = std::clamp<std::int32_t>(delta, -32768, 32767);
    PostTrayHost(kTrayHostScroll, PackWheel(clamped, tray_.id), HostPoint(Point{0, 0}));
}

Point LinuxPlatform::HostPoint(Point given) {
    // Hosts that know no point send (0, 0).
    if (given != Point{0, 0}) {
        hostPoint_ = given;
        hostPointKnown_ = true;
        return given;
    }
    if (pointerReadable_) return CursorPos();
    return hostPointKnown_ ? hostPoint_ : PanelCorner();
}

Point LinuxPlatform::PanelCorner() {
    const MonitorArea a = MonitorAt(Point{0, 0});
    const Rect& m = a.monitor;
    const Rect& w = a.work;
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

}  // namespace wendrel::plat::x11
