// What presses and releases on the tray icon mean: the raw tray
// notifications the window layer expects (down, up, double-click), and wheel
// notches, which are not the icon's at all.  A second press of the same
// button soon after the first and close to it is a double-click, as on
// Windows; the third press of a quick run starts a new click rather than
// making a second double.  Plain values in, so that the rules can be tried
// without X.
#pragma once

#include "platform/Platform.h"

#include <cstdint>

namespace wendrel::plat::x11 {

// What one press or release asks for.
struct Click {
    enum class To : std::uint8_t {
        Nobody,
        Icon,          // `message`, a tray notification, to the icon's owner
        WheelCapture,  // `wheel` (+-120) at `at`, to the window that captured the wheel, if any
    };
    To to = To::Nobody;
    std::uint32_t message = 0;
    int wheel = 0;
    Point at;
    static Click ToIcon(std::uint32_t message) { return Click{To::Icon, message, 0, {}}; }
    static Click ToWheelCapture(int wheel, Point at) { return Click{To::WheelCapture, 0, wheel, at}; }
    friend bool operator==(const Click&, const Click&) = default;
};

class TrayClicks {
public:
    static constexpr std::uint32_t kDoubleClickMs = 400;  // the Win32 default
    static constexpr int kDoubleClickSlop = 2;            // half of SM_CXDOUBLECLK, either way

    // `time` is the X server's (32 bits, wrapping), `at` on the screen.
    Click Press(unsigned button, std::uint32_t time, Point at);
    Click Release(unsigned button) const;
    // A fresh icon: no earlier press pairs with the next.
    void Reset() { havePress_ = false; }

private:
    bool havePress_ = false;
    bool lastWasDouble_ = false;
    unsigned lastButton_ = 0;
    std::uint32_t lastTime_ = 0;
    Point lastAt_;
};

}  // namespace wendrel::plat::x11
