// The tray icon's tip (see IconTip.h).
#include "platform/linux/x11/IconTip.h"

namespace wendrel::plat::x11 {

Point PlaceTip(Point at, Point size, const Rect& monitor, Scale s) {
    Point place{at.x + s.Of(12), at.y + s.Of(18)};
    if (place.x + size.x > monitor.right) place.x = at.x - s.Of(16) - s.Of(4) - size.x;
    if (place.y + size.y > monitor.bottom) place.y = monitor.bottom - size.y;
    return place;
}

void IconTip::Arm(std::uint64_t now) {
    if (!shown_ && due_ == kNoDeadline) due_ = now + kRestMs;
}

void IconTip::Cancel() {
    due_ = kNoDeadline;
    if (shown_) desktop_.Close();
    shown_ = false;
}

bool IconTip::ShowIfDue(std::uint64_t now) {
    if (due_ == kNoDeadline || now < due_) return false;
    due_ = kNoDeadline;
    if (text_.empty()) return false;
    // At the scale of the monitor the pointer is on as the tip opens.
    const Point at = desktop_.Cursor();
    const MonitorArea area = desktop_.MonitorAt(at);
    const Scale s = Scale::FromDpi(area.dpi);
    desktop_.Open(PlaceTip(at, desktop_.TextSize(text_, s), area.monitor, s), text_, area.monitor, s);
    shown_ = true;
    return true;
}

}  // namespace wendrel::plat::x11
