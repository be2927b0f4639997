// The tip's desktop through X and our popups (see XTipDesktop.h).
#include "platform/linux/x11/XTipDesktop.h"

#include "platform/linux/x11/Monitors.h"

namespace wendrel::plat::x11 {

MonitorArea XTipDesktop::MonitorAt(Point p) { return x11::MonitorAt(x_, p); }

Point XTipDesktop::TextSize(const std::string& text, Scale s) {
    return popups_.TextPopupSize(std::vector<std::string>{text}, s);
}

void XTipDesktop::Open(Point at, const std::string& text, const Rect& within, Scale s) {
    popups_.Close(win_);  // before its lines change
    lines_ = {text};
    win_ = popups_.MakeTextPopup(at, lines_, within, s);
}

}  // namespace wendrel::plat::x11
