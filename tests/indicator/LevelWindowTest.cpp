// The level window as the user meets it: its settings, its shape, its
// pixels, its hint and its one pointer reaction, on the simulated platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indicator/LevelWindowRules.h"
#include "res/Resources.h"
#include "support/ProgramFixture.h"
#include "ui/Graphics.h"

namespace wendrel::testing {
namespace {

class LevelWindow : public ProgramTest {
protected:
    // Puts the window on screen as the tray front end would, without the
    // tracking that hides it again once the pointer wanders off the icon.
    void ShowAt(plat::Point topLeft) {
        WendrelForm->SetLeft(topLeft.x);
        WendrelForm->SetTop(topLeft.y);
        WendrelForm->Show();
        RunUntil(sim.Now());
    }
    bool Shown() const { return sim.Window(Form())->visible; }
};

TEST_F(LevelWindow, FormSettingsAfterCreate) {
    Start();
    const sim::SimWindow* w = sim.Window(Form());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bounds, (plat::Rect{-60, 114, -60 + 26, 114 + 163}));
    EXPECT_EQ(WendrelForm->Height(), 163);
    EXPECT_TRUE(w->style.topmost);
    EXPECT_TRUE(w->style.layered);
    EXPECT_EQ(w->style.opacity, 180);
    EXPECT_EQ(w->title, "WendrelForm");
    EXPECT_FALSE(w->visible);
    // The shape is in place before the window is first shown.
    ASSERT_TRUE(w->shape.has_value());
    RunUntil(1000);
    std::size_t shaped = 0, shown = 0;
    for (std::size_t i = 0; i < sim.effects.size(); ++i) {
        if (sim.effects[i] == "shape form" && shaped == 0) shaped = i + 1;
        if (sim.effects[i] == "show form" && shown == 0) shown = i + 1;
    }
    EXPECT_NE(shaped, 0u);
    EXPECT_LT(shaped, shown);
}

// The loudspeaker's outline with its hole, then rows 29-162 across the
// 26 columns; rows 0-1 and 26-28 (the bar's top row among them), skin
// column 26 and skin rows 163-165 never show.
TEST_F(LevelWindow, VisibleOutline) {
    StartAndSettle();
    const plat::Point at{300, 200};
    ShowAt(at);
    ASSERT_TRUE(Shown());
    for (std::int32_t y = -1; y <= kWindowHeight + 3; ++y)
        for (std::int32_t x = -1; x <= kWindowWidth + 1; ++x)
            EXPECT_EQ(sim.WindowCovers(Form(), {at.x + x, at.y + y}), InWindowShape(x, y)) << "pixel " << x << "," << y;
    EXPECT_FALSE(sim.WindowCovers(Form(), {at.x + 3, at.y + 9}));    // the hole
    EXPECT_FALSE(sim.WindowCovers(Form(), {at.x + 10, at.y + 28}));  // the bar's top row
}

// Every visible pixel, for start-up levels from the bar's worked example;
// the left channel plays no part.
class LevelWindowPixels : public LevelWindow, public ::testing::WithParamInterface<LitCase> {};

TEST_P(LevelWindowPixels, AfterStartUp) {
    const LitCase c = GetParam();
    ui::TBitmap skin;
    skin.LoadFromMemory(wendrel_skin_bmp, wendrel_skin_bmp_size);
    StartAndSettle((c.rightChannel << 16) | 0xFFFFu);
    for (std::int32_t y = 0; y < kWindowHeight; ++y)
        for (std::int32_t x = 0; x < kWindowWidth; ++x) {
            if (!InWindowShape(x, y)) continue;
            std::uint32_t expected;
            if (y < 26)
                expected = ui::ColorToPixel(skin.Canvas().Pixel(x, y));  // the loudspeaker as drawn
            else if (y < 162)
                expected = ExpectedBarPixel(x, y, c.lit);
            else
                expected = x == 0 ? kBtnFace : kWhite;  // the skin's black border is drawn transparent
            ASSERT_EQ(sim.WindowPixel(Form(), {x, y}), expected) << "pixel " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelWindowPixels, ::testing::ValuesIn(kLitCases),
                         [](const auto& p) { return "Right" + std::to_string(p.param.rightChannel); });

// Steps repaint only what they change, and what reaches the screen is the
// whole bar all the same: stepped up from silence through the worked
// example's levels to 50 steps and down again, the bar shows each level.
TEST_F(LevelWindow, EveryStepReachesTheScreen) {
    StartAndSettle(0);
    std::uint64_t t = 1000;
    int steps = 0;
    auto stepTo = [&](int target) {
        for (; steps < target; ++steps) sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
        for (; steps > target; --steps) sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);
        RunUntil(t += 100);
    };
    const LitCase up[] = {{1310, 1}, {13100, 7}, {32750, 16}, {45850, 23}, {65500, 33}};
    const LitCase down[] = {{45850, 23}, {32750, 16}, {13100, 7}, {1310, 1}, {0, 0}};
    for (const auto* run : {up, down})
        for (std::size_t i = 0; i < 5; ++i) {
            const LitCase c = run[i];
            stepTo(static_cast<int>(c.rightChannel / 1310));
            ASSERT_EQ(WendrelForm->RLed1->Position(), static_cast<std::int32_t>(c.rightChannel));
            for (std::int32_t y = 29; y < 162; ++y)
                for (std::int32_t x = 0; x < kWindowWidth; ++x)
                    ASSERT_EQ(sim.WindowPixel(Form(), {x, y}), ExpectedBarPixel(x, y, c.lit))
                        << "at " << c.rightChannel << ", pixel " << x << "," << y;
        }
}

// The screen is told of what a step changed and no more: the rows of the
// one segment it lit or put out, or nothing for a step that moves none.
TEST_F(LevelWindow, AStepPresentsOnlyTheSegmentItMoves) {
    StartAndSettle(0);
    const sim::SimWindow* w = sim.Window(Form());
    const int before = w->presents;
    sim.PressHotKey(plat::kModAlt, plat::kVkAdd);  // P 2: the bottom segment lights
    RunUntil(sim.Now() + 10);
    EXPECT_EQ(w->presents, before + 1);
    EXPECT_EQ(w->presented, (plat::Rect{2, 28 + 130, 24, 28 + 132}));  // segment 33 on the bar's rows 130 and 131
    sim.PressHotKey(plat::kModAlt, plat::kVkAdd);                      // P 4: still one lit
    RunUntil(sim.Now() + 10);
    EXPECT_EQ(w->presents, before + 1);
    for (int k = 0; k < 10; ++k) sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);  // back to 0: it goes out
    RunUntil(sim.Now() + 10);
    EXPECT_EQ(w->presents, before + 2);
    EXPECT_EQ(w->presented, (plat::Rect{2, 28 + 130, 24, 28 + 132}));
}

// Only the bar hides the window, at once, without waiting for the tray
// timer: the loudspeaker, the panel row and the cut-away rows do not.
struct PointerCase {
    plat::Point client;
    bool hides;
};
class LevelWindowPointer : public LevelWindow, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(LevelWindowPointer, OnlyTheBarHidesAtOnce) {
    const PointerCase c = GetParam();
    StartAndSettle();
    sim.HoverTray({500, 700});
    RunUntil(sim.Now());
    ASSERT_TRUE(Shown());
    const plat::Rect b = sim.Window(Form())->bounds;
    ASSERT_EQ(b.left, 484);
    ASSERT_EQ(b.top, 522);
    const std::uint64_t t = sim.Now();
    sim.MovePointer({b.left + c.client.x, b.top + c.client.y});
    RunUntil(t);
    EXPECT_EQ(Shown(), !c.hides);
}

INSTANTIATE_TEST_SUITE_P(Places, LevelWindowPointer,
                         ::testing::Values(PointerCase{{12, 12}, false}, PointerCase{{12, 162}, false},
                                           PointerCase{{12, 28}, false}, PointerCase{{12, 29}, true},
                                           PointerCase{{0, 100}, true}, PointerCase{{25, 161}, true}),
                         [](const auto& p) {
                             return "At" + std::to_string(p.param.client.x) + "_" + std::to_string(p.param.client.y);
                         });

TEST_F(LevelWindow, HintOnTheLoudspeaker) {
    StartAndSettle();
    const plat::Point at{300, 200};
    ShowAt(at);
    const std::uint64_t t0 = sim.Now();
    sim.MovePointer({at.x + 12, at.y + 12});

    RunUntil(t0 + 499);
    EXPECT_FALSE(sim.HintVisible());
    RunUntil(t0 + 500);
    ASSERT_TRUE(sim.HintVisible());
    const std::string& text = sim.HintText();
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t crlf = text.find("\r\n", from);
        lines.push_back(text.substr(from, crlf - from));
        if (crlf == std::string::npos) break;
        from = crlf + 2;
    }
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "Wendrel");
    EXPECT_NE(lines[1].find("Copyright"), std::string::npos);
    EXPECT_NE(lines[2].find("@example.org"), std::string::npos);
    EXPECT_NE(lines[3].find("example.org"), std::string::npos);
    for (const std::string& l : lines) EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos) << l;

    RunUntil(t0 + 500 + 9999);
    EXPECT_TRUE(sim.HintVisible());
    RunUntil(t0 + 500 + 10000);
    EXPECT_FALSE(sim.HintVisible());
    EXPECT_TRUE(Shown());

    // Once it has gone it stays away while the pointer stays on the
    // loudspeaker; leaving and coming back brings it once more.
    sim.MovePointer({at.x + 13, at.y + 12});
    RunUntil(sim.Now() + 2000);
    EXPECT_FALSE(sim.HintVisible());
    sim.MovePointer({at.x - 50, at.y + 12});
    sim.MovePointer({at.x + 12, at.y + 12});
    RunUntil(sim.Now() + 500);
    EXPECT_TRUE(sim.HintVisible());
}

TEST_F(LevelWindow, WheelStepsWhileTheWindowHasTheFocus) {
    StartAndSettle(0);
    sim.HoverTray({500, 700});
    RunUntil(sim.Now());
    ASSERT_TRUE(Shown());
    ASSERT_EQ(sim.Focus(), Form());
    sim.Wheel(120);
    RunUntil(sim.Now());
    ASSERT_FALSE(sim.volumeWrites.empty());
    EXPECT_EQ(sim.volumeWrites.back(), (1310u << 16) | 1310u);
    // The bar repainted: its bottom segment (window rows 158-159) is lit.
    EXPECT_EQ(sim.WindowPixel(Form(), {10, 158}), kLime);
    EXPECT_EQ(sim.WindowPixel(Form(), {10, 154}), kDimLime);
}

}  // namespace
}  // namespace wendrel::testing
