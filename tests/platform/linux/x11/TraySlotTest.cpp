// The tray icon's slot as the X server and other clients change it: one
// drawing for a run of sizes, for the last; a deeper slot asked of the
// tray only for a size the server gives; the vertical tray's depth across.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include "platform/linux/x11/TraySlot.h"

namespace wendrel::plat::x11 {
namespace {

constexpr TraySlot::Due kNothing{false, false}, kDraw{true, false}, kAskAndDraw{true, true};

TEST(TraySlotTest, ARunOfSizesIsDrawnOnceForTheLast) {
    TraySlot slot;
    slot.Reset(false);
    slot.OnConfigure(22, 22, false);
    slot.OnConfigure(30, 30, true);
    slot.OnConfigure(46, 46, false);
    EXPECT_EQ(slot.TakeDue(), kAskAndDraw);
    EXPECT_EQ(slot.Width(), 46);
    EXPECT_EQ(slot.Height(), 46);
    EXPECT_EQ(slot.Hints(), (SlotHints{46, 16}));
    EXPECT_EQ(slot.TakeDue(), kNothing);
    // A move, or the same size again, asks for nothing.
    slot.OnConfigure(46, 46, false);
    EXPECT_EQ(slot.TakeDue(), kNothing);
}

TEST(TraySlotTest, ASizeAClientSendsIsDrawnForButNeverAskedOfTheTray) {
    TraySlot slot;
    slot.Reset(false);
    slot.OnConfigure(200, 200, true);
    EXPECT_EQ(slot.TakeDue(), kDraw);
    EXPECT_EQ(slot.Width(), 200);
    EXPECT_EQ(slot.Hints(), SlotHints{});
    // The server's own size afterwards is drawn for again; the slot it
    // says is the smallest, so nothing is asked.
    slot.OnConfigure(16, 16, false);
    EXPECT_EQ(slot.TakeDue(), kDraw);
    EXPECT_EQ(slot.Width(), 16);
}

TEST(TraySlotTest, TheTrayIsAskedOnlyWhenItsDepthChanges) {
    TraySlot slot;
    slot.Reset(false);
    slot.OnConfigure(16, 46, false);
    EXPECT_EQ(slot.TakeDue(), kAskAndDraw);
    slot.OnConfigure(46, 46, false);  // as deep as before, wider
    EXPECT_EQ(slot.TakeDue(), kDraw);
    slot.OnConfigure(24, 24, false);  // a shallower panel
    EXPECT_EQ(slot.TakeDue(), kAskAndDraw);
    EXPECT_EQ(slot.Hints(), (SlotHints{24, 16}));
}

TEST(TraySlotTest, AVerticalTrayIsDeepAcross) {
    TraySlot slot;
    slot.Reset(true);
    slot.OnConfigure(46, 16, false);
    EXPECT_EQ(slot.TakeDue(), kAskAndDraw);
    EXPECT_EQ(slot.Hints(), (SlotHints{16, 46}));
}

TEST(TraySlotTest, OnlyTheLastExposureOfARunAsksForADrawing) {
    TraySlot slot;
    slot.Reset(false);
    slot.OnExpose(2);
    EXPECT_EQ(slot.TakeDue(), kNothing);
    slot.OnExpose(0);
    EXPECT_EQ(slot.TakeDue(), kDraw);
}

TEST(TraySlotTest, AFreshWindowStartsAtTheSmallestSlotWithNothingDue) {
    TraySlot slot;
    slot.Reset(true);
    slot.OnConfigure(46, 46, false);
    slot.Reset(false);
    EXPECT_EQ(slot.TakeDue(), kNothing);
    EXPECT_EQ(slot.Width(), kSmallestIconSide);
    EXPECT_EQ(slot.Height(), kSmallestIconSide);
    EXPECT_EQ(slot.Hints(), SlotHints{});
    // Sizes are told anew: a horizontal tray now.
    slot.OnConfigure(16, 46, false);
    EXPECT_EQ(slot.TakeDue(), kAskAndDraw);
    EXPECT_EQ(slot.Hints(), (SlotHints{46, 16}));
}

TEST(TraySlotTest, MovementCountsOnlyOverTheIcon) {
    TraySlot slot;
    slot.Reset(false);
    slot.OnConfigure(24, 20, false);
    const struct {
        int x, y;
        bool on;
    } cases[] = {{0, 0, true}, {23, 19, true}, {24, 5, false}, {5, 20, false}, {-1, 5, false}, {5, -1, false}};
    for (const auto& c : cases) EXPECT_EQ(slot.Contains(c.x, c.y), c.on) << c.x << ", " << c.y;
}

}  // namespace
}  // namespace wendrel::plat::x11
