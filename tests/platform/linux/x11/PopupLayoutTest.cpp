// Our menu, message box and tips at the desktop's scale: their sizes, where
// they open, and which entry or button a point in the scaled window is on.
#include "platform/linux/x11/PopupLayout.h"

#include <gtest/gtest.h>

namespace wendrel::plat::x11 {
namespace {

constexpr Scale k1{4}, k15{6}, k2{8};

// The tray menu: About, Help, a separator, Exit; 13 px text, the widest
// caption 30 px.
const std::vector<MenuEntry> kTrayMenu = {{1, "About"}, {2, "Help"}, {0, "-"}, {3, "Exit"}};
const std::vector<int> kCaptionWidths = {30, 24, 0, 24};

TEST(PopupLayoutTest, MenuKeepsItsPixelsAtOneAndGrowsWithTheScale) {
    const MenuLayout one = LayoutMenu(kTrayMenu, kCaptionWidths, 13, k1);
    // As it always was: 21 px entries, a 7 px separator, 3 px above and
    // below, at least 100 px wide.
    EXPECT_EQ(one.itemHeight, 21);
    EXPECT_EQ(one.tops, (std::vector<int>{3, 24, 45, 52}));
    EXPECT_EQ(one.Size(), (Point{100, 76}));
    EXPECT_EQ(LayoutMenu(kTrayMenu, {30, 24, 0, 90}, 13, k1).Size(), (Point{142, 76}));
    // A tall font makes taller entries.
    EXPECT_EQ(LayoutMenu(kTrayMenu, kCaptionWidths, 16, k1).itemHeight, 24);

    EXPECT_EQ(LayoutMenu(kTrayMenu, kCaptionWidths, 13, k15).Size(), (Point{150, 114}));
    EXPECT_EQ(LayoutMenu(kTrayMenu, kCaptionWidths, 13, k2).Size(), (Point{200, 152}));
}

TEST(PopupLayoutTest, MenuPointsHitTheEntryDrawnThere) {
    const struct {
        Scale s;
        Point p;
        int entry;  // -1: none
    } cases[] = {
        {k1, {50, 2}, -1},  // the frame above About
        {k1, {50, 3}, 0},
        {k1, {50, 23}, 0},
        {k1, {50, 24}, 1},
        {k1, {50, 48}, -1},  // the separator
        {k1, {50, 52}, 3},
        {k1, {99, 60}, 3},
        {k1, {100, 60}, -1},  // right of the menu
        // 1.5x: About's 1x rows 3-23 are window rows 5-35.
        {k15, {75, 4}, -1},
        {k15, {75, 5}, 0},
        {k15, {75, 35}, 0},
        {k15, {75, 36}, 1},
        {k15, {75, 70}, -1},
        {k15, {75, 78}, 3},
        {k15, {149, 100}, 3},
        {k15, {150, 100}, -1},
        {k15, {75, 114}, -1},  // below the menu
        // 2x: every 1x row is two.
        {k2, {100, 5}, -1},
        {k2, {100, 6}, 0},
        {k2, {100, 47}, 0},
        {k2, {100, 48}, 1},
        {k2, {100, 95}, -1},
        {k2, {100, 104}, 3},
        {k2, {199, 145}, 3},
        {k2, {100, 147}, -1},  // the frame below Exit
        {k2, {200, 147}, -1},
        {k2, {-1, 50}, -1},
    };
    for (const auto& c : cases) {
        const MenuLayout m = LayoutMenu(kTrayMenu, kCaptionWidths, 13, c.s);
        EXPECT_EQ(m.ItemAt(c.p), c.entry) << c.s.quarters << "/4 at " << c.p.x << "," << c.p.y;
    }
    const MenuLayout twice = LayoutMenu(kTrayMenu, kCaptionWidths, 13, k2);
    EXPECT_TRUE(twice.Contains({199, 151}));
    EXPECT_FALSE(twice.Contains({199, 152}));
    EXPECT_FALSE(twice.Contains({-1, 0}));
}

TEST(PopupLayoutTest, MenuFlipsWhereItsScaledSizeLeavesTheMonitor) {
    const Rect monitor{0, 0, 1024, 768};
    const Point at{980, 750};
    EXPECT_EQ(PlaceMenu({500, 300}, {200, 152}, monitor), (Point{500, 300}));
    EXPECT_EQ(PlaceMenu(at, {100, 76}, monitor), (Point{880, 674}));
    EXPECT_EQ(PlaceMenu(at, {200, 152}, monitor), (Point{780, 598}));
    // On a second monitor, flipped within it, never onto the first.
    EXPECT_EQ(PlaceMenu({1030, 10}, {200, 152}, Rect{1024, 0, 1124, 768}), (Point{1024, 10}));
}

TEST(PopupLayoutTest, BoxButtonAnswersAtItsScaledPlace) {
    // The About box's shape: an icon, three lines of 13 px text, the widest
    // 200 px.
    const BoxLayout one = LayoutBox(200, 3, 13, true, k1);
    EXPECT_EQ(one.Size(), (Point{274, 110}));
    EXPECT_EQ(one.textLeft, 60);
    EXPECT_EQ(one.textTop, 14);
    EXPECT_EQ(one.button, (Rect{99, 73, 174, 96}));
    // No icon, one short line: the button's width sets the box's.
    EXPECT_EQ(LayoutBox(10, 1, 13, false, k1).Size(), (Point{163, 80}));

    const struct {
        Scale s;
        Point size, inside, outside;  // the button's first and the pixel before it
        Point last, beyond;           // its last and the pixel after it
    } cases[] = {
        {k1, {274, 110}, {99, 73}, {98, 72}, {173, 95}, {174, 96}},
        {k15, {411, 165}, {149, 110}, {148, 109}, {260, 143}, {261, 144}},
        {k2, {548, 220}, {198, 146}, {197, 145}, {347, 191}, {348, 192}},
    };
    for (const auto& c : cases) {
        const BoxLayout b = LayoutBox(200, 3, 13, true, c.s);
        SCOPED_TRACE(c.s.quarters);
        EXPECT_EQ(b.Size(), c.size);
        EXPECT_TRUE(b.OnButton(c.inside));
        EXPECT_TRUE(b.OnButton(c.last));
        EXPECT_FALSE(b.OnButton({c.outside.x, c.inside.y}));
        EXPECT_FALSE(b.OnButton({c.inside.x, c.outside.y}));
        EXPECT_FALSE(b.OnButton({c.beyond.x, c.last.y}));
        EXPECT_FALSE(b.OnButton({c.last.x, c.beyond.y}));
    }
}

TEST(PopupLayoutTest, TipIsItsTextWithAFramedPad) {
    EXPECT_EQ(TextPopupSize1x(120, 1, 13), (Point{128, 21}));
    EXPECT_EQ(ScaledSize(TextPopupSize1x(120, 2, 13), k15), (Point{192, 51}));
}

}  // namespace
}  // namespace wendrel::plat::x11
