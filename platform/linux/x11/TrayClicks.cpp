// Presses and releases on the tray icon (see TrayClicks.h).
#include "platform/linux/x11/TrayClicks.h"

#include "platform/linux/x11/Input.h"

#include <cstdlib>

namespace wendrel::plat::x11 {

Click TrayClicks::Press(unsigned button, std::uint32_t time, Point at) {
    // The wheel goes to the window under the pointer, which is the icon; it
    // is meant for the window that took it with CaptureWheel (shown by
    // hover) while that window shows.  A notch between two clicks leaves the
    // double-click as it was.
    if (const int delta = WheelDelta(button); delta != 0) return Click::ToWheelCapture(delta, at);
    if (ButtonMessage(button, ButtonAction::Down) == 0) return {};
    // Server times wrap every 49 days: the difference is taken in their 32 bits.
    const bool isDouble = havePress_ && !lastWasDouble_ && lastButton_ == button &&
                          static_cast<std::uint32_t>(time - lastTime_) <= kDoubleClickMs &&
                          std::abs(at.x - lastAt_.x) <= kDoubleClickSlop &&
                          std::abs(at.y - lastAt_.y) <= kDoubleClickSlop;
    havePress_ = true;
    lastWasDouble_ = isDouble;
    lastButton_ = button;
    lastTime_ = time;
    lastAt_ = at;
    return Click::ToIcon(ButtonMessage(button, isDouble ? ButtonAction::DoubleClick : ButtonAction::Down));
}

Click TrayClicks::Release(unsigned button) const {
    const std::uint32_t up = ButtonMessage(button, ButtonAction::Up);
    if (up == 0) return {};  // the wheel's release, or a button the layer has no message for
    return Click::ToIcon(up);
}

}  // namespace wendrel::plat::x11
