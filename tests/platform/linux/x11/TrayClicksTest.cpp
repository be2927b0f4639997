// Presses and releases on the tray icon: the tray notifications they make,
// the double-click (same button, within 400 ms and 2 pixels, never two in a
// row), and wheel notches handed to the wheel's capture.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/x11/TrayClicks.h"

namespace wendrel::plat::x11 {
namespace {

struct Press {
    unsigned button;
    std::uint32_t time;
    Point at;
};

// What each press of a run tells the icon's owner (0: nothing).
std::vector<std::uint32_t> Messages(TrayClicks& clicks, const std::vector<Press>& presses) {
    std::vector<std::uint32_t> got;
    for (const Press& p : presses) {
        const Click c = clicks.Press(p.button, p.time, p.at);
        got.push_back(c.to == Click::To::Icon ? c.message : 0);
    }
    return got;
}

TEST(TrayClicksTest, ASecondPressOfTheSameButtonSoonAndCloseIsADoubleClick) {
    constexpr std::uint32_t kDown = kMsgLButtonDown, kTwice = kMsgLButtonDblClk;
    const struct {
        const char* what;
        std::vector<Press> presses;
        std::vector<std::uint32_t> messages;
    } cases[] = {
        {"two quick presses", {{1, 1000, {50, 50}}, {1, 1200, {50, 50}}}, {kDown, kTwice}},
        {"400 ms apart", {{1, 1000, {50, 50}}, {1, 1400, {50, 50}}}, {kDown, kTwice}},
        {"401 ms apart", {{1, 1000, {50, 50}}, {1, 1401, {50, 50}}}, {kDown, kDown}},
        {"2 px off either way", {{1, 1000, {50, 50}}, {1, 1100, {52, 48}}}, {kDown, kTwice}},
        {"3 px off across", {{1, 1000, {50, 50}}, {1, 1100, {53, 50}}}, {kDown, kDown}},
        {"3 px off down", {{1, 1000, {50, 50}}, {1, 1100, {50, 47}}}, {kDown, kDown}},
        {"another button second", {{1, 1000, {50, 50}}, {3, 1100, {50, 50}}}, {kDown, kMsgRButtonDown}},
        {"the right button", {{3, 1000, {50, 50}}, {3, 1100, {50, 50}}}, {kMsgRButtonDown, kMsgRButtonDblClk}},
        {"the middle button", {{2, 1000, {50, 50}}, {2, 1100, {50, 50}}}, {kMsgMButtonDown, kMsgMButtonDblClk}},
        {"a triple is a double and a new click",
         {{1, 1000, {50, 50}}, {1, 1100, {50, 50}}, {1, 1200, {50, 50}}},
         {kDown, kTwice, kDown}},
        {"four quick presses are two doubles",
         {{1, 1000, {50, 50}}, {1, 1100, {50, 50}}, {1, 1200, {50, 50}}, {1, 1300, {50, 50}}},
         {kDown, kTwice, kDown, kTwice}},
        {"across the wrap of the server's time", {{1, 0xFFFFFF00u, {50, 50}}, {1, 0x50, {50, 50}}}, {kDown, kTwice}},
        // Neither a wheel notch nor a button the layer has no message for
        // is a click: the two presses around it still pair.
        {"a wheel notch between", {{1, 1000, {50, 50}}, {4, 1050, {50, 50}}, {1, 1100, {50, 50}}}, {kDown, 0, kTwice}},
        {"a side button between", {{1, 1000, {50, 50}}, {8, 1050, {50, 50}}, {1, 1100, {50, 50}}}, {kDown, 0, kTwice}},
    };
    for (const auto& c : cases) {
        TrayClicks clicks;
        EXPECT_EQ(Messages(clicks, c.presses), c.messages) << c.what;
    }
}

TEST(TrayClicksTest, AFreshIconPairsNoPressWithOneBeforeIt) {
    TrayClicks clicks;
    EXPECT_EQ(clicks.Press(1, 1000, {50, 50}), Click::ToIcon(kMsgLButtonDown));
    clicks.Reset();
    EXPECT_EQ(clicks.Press(1, 1100, {50, 50}), Click::ToIcon(kMsgLButtonDown));
    EXPECT_EQ(clicks.Press(1, 1200, {50, 50}), Click::ToIcon(kMsgLButtonDblClk));
}

TEST(TrayClicksTest, ReleasesAreUpsAndWheelNotchesGoToTheWheelsCapture) {
    TrayClicks clicks;
    EXPECT_EQ(clicks.Release(1), Click::ToIcon(kMsgLButtonUp));
    EXPECT_EQ(clicks.Release(2), Click::ToIcon(kMsgMButtonUp));
    EXPECT_EQ(clicks.Release(3), Click::ToIcon(kMsgRButtonUp));
    EXPECT_EQ(clicks.Release(8), Click{});
    // A notch is its press; its release is nothing.
    EXPECT_EQ(clicks.Press(4, 1000, {700, 580}), Click::ToWheelCapture(120, {700, 580}));
    EXPECT_EQ(clicks.Press(5, 1010, {-20, 3}), Click::ToWheelCapture(-120, {-20, 3}));
    EXPECT_EQ(clicks.Release(4), Click{});
    EXPECT_EQ(clicks.Release(5), Click{});
}

}  // namespace
}  // namespace wendrel::plat::x11
