// Our menu, message box and tips at the desktop's scale: their sizes, where
// they open, and which entry or button a point in the window is on.  In
// the core font (13 px, one size) a popup is drawn at 1x and multiplied; in
// the desktop's font it is drawn at the scale from the text's metrics.
#include "platform/linux/x11/PopupLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace wendrel::plat::x11 {
namespace {

constexpr Scale k1{4}, k15{6}, k2{8};

// The tray menu: About, Help, a separator, Exit; the widest caption 30 px
// in the core font.
const std::vector<MenuEntry> kTrayMenu = {{1, "About"}, {2, "Help"}, {0, "-"}, {3, "Exit"}};
const std::vector<double> kCaptionWidths = {30, 24, 0, 24};

// misc-fixed 13: ascent 11, descent 2, no leading.
const TextMetrics kCore{13, 11, 2, 13};
PopupScale Core(Scale s) { return PopupScale::For(kCore, false, s); }

// A font of DejaVu Sans's proportions at 10 pt for scale s (13.33 px at
// 96 dpi), its captions as wide as they are in it.
TextMetrics Sans(Scale s, double points = 10) {
    const double em = points * 96 / 72 * s.quarters / 4;
    return {em, 0.928 * em, 0.236 * em, 1.164 * em};
}
PopupScale Desktop(Scale s, double points = 10) { return PopupScale::For(Sans(s, points), true, s); }
std::vector<double> SansCaptions(Scale s) {
    const double em = Sans(s).em;
    return {2.7 * em, 1.8 * em, 0, 1.5 * em};
}

bool Near(int got, double want) { return std::abs(got - want) <= 1; }

TEST(PopupLayoutTest, MenuInTheCoreFontKeepsItsPixelsAndIsMultiplied) {
    const MenuLayout one = LayoutMenu(kTrayMenu, kCaptionWidths, Core(k1));
    // As it always was: 21 px entries, a 7 px separator, 3 px above and
    // below, at least 100 px wide.
    EXPECT_EQ(one.tops, (std::vector<int>{3, 24, 45, 52, 73}));
    EXPECT_EQ(one.Size(), (Point{100, 76}));
    EXPECT_EQ(one.textLeft, 22);
    EXPECT_EQ(LayoutMenu(kTrayMenu, {30, 24, 0, 90}, Core(k1)).Size(), (Point{142, 76}));

    // Drawn at 1x, then multiplied.
    EXPECT_EQ(LayoutMenu(kTrayMenu, kCaptionWidths, Core(k15)).drawn, (Point{100, 76}));
    EXPECT_EQ(LayoutMenu(kTrayMenu, kCaptionWidths, Core(k15)).Size(), (Point{150, 114}));
    EXPECT_EQ(LayoutMenu(kTrayMenu, kCaptionWidths, Core(k2)).Size(), (Point{200, 152}));
}

TEST(PopupLayoutTest, MenuInTheDesktopsFontFollowsItsMetricsAtEveryScale) {
    const MenuLayout one = LayoutMenu(kTrayMenu, SansCaptions(k1), Desktop(k1));
    // Entries as tall as the text and its padding; 103 x 85 for the
    // 13.33 px font.
    const TextMetrics t = Sans(k1);
    EXPECT_TRUE(Near(one.Bottom(0) - one.Top(0), t.Height() + 8 * t.em / 13));
    EXPECT_EQ(one.Size(), (Point{103, 85}));
    EXPECT_EQ(one.multiply, k1);
    for (const Scale s : {k15, k2}) {
        SCOPED_TRACE(s.quarters);
        const MenuLayout m = LayoutMenu(kTrayMenu, SansCaptions(s), Desktop(s));
        // Drawn at the scale, not multiplied, and s times the 1x menu to
        // the pixel: every edge is rounded once.
        EXPECT_EQ(m.multiply, k1);
        EXPECT_EQ(m.drawn, m.Size());
        EXPECT_TRUE(Near(m.Size().x, one.Size().x * s.quarters / 4.0));
        EXPECT_TRUE(Near(m.Size().y, one.Size().y * s.quarters / 4.0));
        for (std::size_t i = 0; i < m.tops.size(); ++i) EXPECT_TRUE(Near(m.tops[i], one.tops[i] * s.quarters / 4.0));
        // The lines are the scale's thickness.
        EXPECT_EQ(m.hairline, s.Of(1));
    }
    // A larger font makes a larger menu; the captions' baseline sits in
    // their entry.
    const MenuLayout big = LayoutMenu(kTrayMenu, SansCaptions(k1), Desktop(k1, 14));
    EXPECT_GT(big.Size().y, one.Size().y * 13 / 10);
    for (std::size_t i : {0u, 1u, 3u}) {
        const int baseline = big.Baseline(i, Sans(k1, 14));
        EXPECT_GT(baseline - Sans(k1, 14).ascent, big.Top(i));
        EXPECT_LT(baseline + Sans(k1, 14).descent, big.Bottom(i));
    }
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
        const MenuLayout m = LayoutMenu(kTrayMenu, kCaptionWidths, Core(c.s));
        EXPECT_EQ(m.ItemAt(c.p), c.entry) << c.s.quarters << "/4 at " << c.p.x << "," << c.p.y;
    }
    const MenuLayout twice = LayoutMenu(kTrayMenu, kCaptionWidths, Core(k2));
    EXPECT_TRUE(twice.Contains({199, 151}));
    EXPECT_FALSE(twice.Contains({199, 152}));
    EXPECT_FALSE(twice.Contains({-1, 0}));

    // Drawn at the scale, a window point is the drawn point.
    const MenuLayout drawn = LayoutMenu(kTrayMenu, SansCaptions(k15), Desktop(k15));
    EXPECT_EQ(drawn.ItemAt({50, drawn.Top(1) - 1}), 0);
    EXPECT_EQ(drawn.ItemAt({50, drawn.Top(1)}), 1);
    EXPECT_EQ(drawn.ItemAt({50, drawn.Top(2)}), -1);
    EXPECT_EQ(drawn.ItemAt({50, drawn.Top(3)}), 3);
    EXPECT_EQ(drawn.ItemAt({50, drawn.Bottom(3)}), -1);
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

TEST(PopupLayoutTest, BoxButtonAnswersAtItsPlace) {
    // The About box's shape: an icon, three lines, the widest 200 px and
    // "OK" 12 px in the core font.
    const BoxLayout one = LayoutBox(200, 3, 12, true, Core(k1));
    EXPECT_EQ(one.Size(), (Point{274, 110}));
    EXPECT_EQ(one.textLeft, 60);
    EXPECT_EQ(one.textTop, 14);
    EXPECT_EQ(one.icon, (Rect{14, 14, 46, 46}));
    EXPECT_EQ(one.button, (Rect{100, 73, 175, 96}));
    // No icon, one short line: the button's width sets the box's.
    EXPECT_EQ(LayoutBox(10, 1, 12, false, Core(k1)).Size(), (Point{163, 80}));
    // A long caption on the button widens it.
    const BoxLayout wide = LayoutBox(200, 3, 100, true, Core(k1));
    EXPECT_EQ(wide.button.right - wide.button.left, 126);

    const struct {
        PopupScale ps;
        Point size, inside, outside;  // the button's first and the pixel before it
        Point last, beyond;           // its last and the pixel after it
    } cases[] = {
        {Core(k1), {274, 110}, {100, 73}, {99, 72}, {174, 95}, {175, 96}},
        {Core(k15), {411, 165}, {150, 110}, {149, 109}, {262, 143}, {263, 144}},
        {Core(k2), {548, 220}, {200, 146}, {199, 145}, {349, 191}, {350, 192}},
    };
    for (const auto& c : cases) {
        const BoxLayout b = LayoutBox(200, 3, 12, true, c.ps);
        SCOPED_TRACE(c.ps.multiply.quarters);
        EXPECT_EQ(b.Size(), c.size);
        EXPECT_TRUE(b.OnButton(c.inside));
        EXPECT_TRUE(b.OnButton(c.last));
        EXPECT_FALSE(b.OnButton({c.outside.x, c.inside.y}));
        EXPECT_FALSE(b.OnButton({c.inside.x, c.outside.y}));
        EXPECT_FALSE(b.OnButton({c.beyond.x, c.last.y}));
        EXPECT_FALSE(b.OnButton({c.last.x, c.beyond.y}));
    }

    // In the desktop's font: drawn at the scale, s times the 1x box, the
    // sign an icon of the scale's size.
    const double em1 = Sans(k1).em;
    const BoxLayout sans = LayoutBox(15 * em1, 5, 1.5 * em1, true, Desktop(k1));
    for (const Scale s : {k15, k2}) {
        SCOPED_TRACE(s.quarters);
        const double em = Sans(s).em;
        const BoxLayout b = LayoutBox(15 * em, 5, 1.5 * em, true, Desktop(s));
        EXPECT_TRUE(Near(b.Size().x, sans.Size().x * s.quarters / 4.0));
        EXPECT_TRUE(Near(b.Size().y, sans.Size().y * s.quarters / 4.0));
        EXPECT_EQ(b.icon.right - b.icon.left, s.Of(32));
        EXPECT_TRUE(b.OnButton({b.button.left, b.button.top}));
        EXPECT_FALSE(b.OnButton({b.button.left - 1, b.button.top}));
        EXPECT_FALSE(b.OnButton({b.button.right, b.button.bottom - 1}));
    }
}

TEST(PopupLayoutTest, TipIsItsTextWithAFramedPad) {
    // The core font's 3 px pad and 1 px frame, multiplied.
    EXPECT_EQ(LayoutTip(120, 1, Core(k1)).Size(), (Point{128, 21}));
    EXPECT_EQ(LayoutTip(120, 2, Core(k15)).Size(), (Point{192, 51}));
    // The desktop's font at 2x: a frame of 2 px, the pad grown with the em.
    const TipLayout tip = LayoutTip(300, 1, Desktop(k2));
    const TextMetrics t = Sans(k2);
    EXPECT_EQ(tip.hairline, 2);
    EXPECT_DOUBLE_EQ(tip.textLeft, 2 + 3 * t.em / 13);
    EXPECT_TRUE(Near(tip.Size().y, t.spacing + 2 * tip.textTop));
    EXPECT_EQ(tip.Size(), tip.drawn);
}

}  // namespace
}  // namespace wendrel::plat::x11
