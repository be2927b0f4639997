// What X's pointer buttons mean to the window layer, for the level window
// and the tray icon alike.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include "platform/linux/x11/Input.h"

namespace wendrel::plat::x11 {
namespace {

TEST(InputTest, ButtonsOneToThreeAreLeftMiddleRightAndTheWheelIsFourAndFive) {
    const struct {
        unsigned button;
        std::uint32_t down, up, twice;
        int wheel;
    } cases[] = {
        {Button1, kMsgLButtonDown, kMsgLButtonUp, kMsgLButtonDblClk, 0},
        {Button2, kMsgMButtonDown, kMsgMButtonUp, kMsgMButtonDblClk, 0},
        {Button3, kMsgRButtonDown, kMsgRButtonUp, kMsgRButtonDblClk, 0},
        {Button4, 0, 0, 0, 120},
        {Button5, 0, 0, 0, -120},
        {6, 0, 0, 0, 0},  // horizontal scrolling: nothing
        {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ButtonMessage(c.button, ButtonAction::Down), c.down) << c.button;
        EXPECT_EQ(ButtonMessage(c.button, ButtonAction::Up), c.up) << c.button;
        EXPECT_EQ(ButtonMessage(c.button, ButtonAction::DoubleClick), c.twice) << c.button;
        EXPECT_EQ(WheelDelta(c.button), c.wheel) << c.button;
    }
}

}  // namespace
}  // namespace wendrel::plat::x11
