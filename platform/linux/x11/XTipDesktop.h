// What the tray icon's tip asks of the desktop (see IconTip.h): the pointer
// and the monitors through X, the popup from our own popups.
#pragma once

#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/IconTip.h"
#include "platform/linux/x11/Pointer.h"
#include "platform/linux/x11/Popups.h"
#include "platform/linux/x11/XHandles.h"

#include <string>
#include <vector>

namespace wendrel::plat::x11 {

class XTipDesktop final : public TipDesktop {
public:
    XTipDesktop(Connection& x, Pointer& pointer, Popups& popups) : x_(x), pointer_(pointer), popups_(popups) {}

    Point Cursor() override { return pointer_.Position(); }
    MonitorArea MonitorAt(Point p) override;
    Point TextSize(const std::string& text, Scale s) override;
    void Open(Point at, const std::string& text, const Rect& within, Scale s) override;
    void Close() override { popups_.Close(win_); }

private:
    Connection& x_;
    Pointer& pointer_;
    Popups& popups_;
    XWindow win_;
    std::vector<std::string> lines_;  // what win_ shows, kept as long as it
};

}  // namespace wendrel::plat::x11
