// What X's pointer buttons mean to the window layer, in one place for the
// level window and the tray icon alike: buttons 1-3 are left, middle and
// right; 4 and 5 are the wheel's notches up and down.
#pragma once

#include "platform/Platform.h"

#include <X11/X.h>

#include <cstdint>

namespace wendrel::plat::x11 {

// +120 for a notch up, -120 for a notch down, 0 for any other button.
constexpr int WheelDelta(unsigned button) { return button == Button4 ? 120 : button == Button5 ? -120 : 0; }

enum class ButtonAction : std::uint8_t { Down, Up, DoubleClick };

// The layer's message for a press, release or double-click of buttons 1-3;
// 0 for any other button.
constexpr std::uint32_t ButtonMessage(unsigned button, ButtonAction action) {
    constexpr std::uint32_t kDown[] = {kMsgLButtonDown, kMsgMButtonDown, kMsgRButtonDown};
    constexpr std::uint32_t kUp[] = {kMsgLButtonUp, kMsgMButtonUp, kMsgRButtonUp};
    constexpr std::uint32_t kDouble[] = {kMsgLButtonDblClk, kMsgMButtonDblClk, kMsgRButtonDblClk};
    if (button < Button1 || button > Button3) return 0;
    const unsigned i = button - Button1;
    return action == ButtonAction::Down ? kDown[i] : action == ButtonAction::Up ? kUp[i] : kDouble[i];
}

}  // namespace wendrel::plat::x11
