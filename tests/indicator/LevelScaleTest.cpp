// The level window on monitors of other scales: shown by hover, it is its
// 1x self with every length times the scale, and its bar keeps 33 sharp
// segments and the lit count of 1x.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "indicator/LevelWindowRules.h"
#include "platform/Scale.h"
#include "support/ProgramFixture.h"

namespace wendrel::testing {
namespace {

struct ScaleCase {
    std::int32_t dpi;
    std::int32_t width, height;  // the window, written out by hand
};
constexpr ScaleCase kScales[] = {{96, 26, 163}, {120, 33, 204}, {144, 39, 245}, {192, 52, 326}, {288, 78, 489}};

class LevelScale : public ProgramTest, public ::testing::WithParamInterface<std::tuple<ScaleCase, LitCase>> {};

TEST_P(LevelScale, ShownByHover) {
    const auto [sc, lit] = GetParam();
    const plat::Scale s = plat::Scale::FromDpi(sc.dpi);
    sim.monitor.dpi = sc.dpi;
    StartAndSettle((lit.rightChannel << 16) | 0xFFFFu);
    const plat::Point pointer{500, 700};
    sim.HoverTray(pointer);
    RunUntil(sim.Now());
    const sim::SimWindow* w = sim.Window(Form());
    ASSERT_TRUE(w->visible);

    // Its size, and its place: the offsets from the pointer scale too.
    EXPECT_EQ(w->width, sc.width);
    EXPECT_EQ(w->height, sc.height);
    EXPECT_EQ(w->bounds.left, pointer.x - s.Of(16));
    EXPECT_EQ(w->bounds.top, pointer.y - sc.height - s.Of(15));

    // The shape is the 1x shape: window pixel (x, y) shows where the 1x
    // pixel under its centre does; at 1x exactly, at other scales (the
    // loudspeaker drawn from shapes) wherever that is clear of the outline.
    const plat::Point at{w->bounds.left, w->bounds.top};
    for (std::int32_t y = -1; y <= sc.height; ++y)
        for (std::int32_t x = -1; x <= sc.width; ++x) {
            const bool inside = x >= 0 && y >= 0 && x < sc.width && y < sc.height;
            const std::int32_t x1 = (4 * x + 2) / s.quarters, y1 = (4 * y + 2) / s.quarters;
            if (inside && !s.IsOne() && WindowShapeNear(x1, y1) == NearOutline::kEdge) continue;
            const bool expected = inside && InWindowShape(x1, y1);
            ASSERT_EQ(sim.WindowCovers(Form(), {at.x + x, at.y + y}), expected) << "pixel " << x << "," << y;
        }

    // Every bar pixel is a lit, an unlit or the background colour; down the
    // middle column the segments are runs of one colour: 33 of them, the
    // bottom `lit` of them lit.
    const std::set<std::uint32_t> barColours{kBlack, kRed, kDimRed, kLime, kDimLime};
    const std::int32_t barTop = s.Of(28), barBottom = barTop + s.Of(134);
    for (std::int32_t y = barTop; y < barBottom; ++y)
        for (std::int32_t x = 0; x < sc.width; ++x)
            ASSERT_TRUE(barColours.contains(*sim.WindowPixel(Form(), {x, y}))) << "pixel " << x << "," << y;
    int segments = 0, litSeen = 0;
    std::uint32_t previous = kBlack;
    for (std::int32_t y = barTop; y < barBottom; ++y) {
        const std::uint32_t p = *sim.WindowPixel(Form(), {sc.width / 2, y});
        if (p != kBlack && previous == kBlack) {
            ++segments;
            if (p == kRed || p == kLime) ++litSeen;
        }
        previous = p;
    }
    EXPECT_EQ(segments, 33);
    EXPECT_EQ(litSeen, lit.lit);
}

INSTANTIATE_TEST_SUITE_P(Scales, LevelScale,
                         ::testing::Combine(::testing::ValuesIn(kScales),
                                            ::testing::Values(LitCase{0, 0}, LitCase{13100, 7}, LitCase{65535, 33})),
                         [](const auto& p) {
                             return "Dpi" + std::to_string(std::get<0>(p.param).dpi) + "_Right" +
                                    std::to_string(std::get<1>(p.param).rightChannel);
                         });

// A monitor's DPI that changes while the window shows (Windows tells it with
// the window already at its new bounds): the window is drawn again for the
// new scale, where it is, and back again.
TEST_F(ProgramTest, LevelWindowFollowsADpiChangeWhileItShows) {
    StartAndSettle();
    sim.HoverTray({500, 700});
    RunUntil(sim.Now());
    const sim::SimWindow* w = sim.Window(Form());
    ASSERT_TRUE(w->visible);
    const plat::Rect before = w->bounds;
    for (const ScaleCase& sc : {kScales[3], kScales[2], kScales[0]}) {
        sim.Post(Form(), plat::kMsgDpiChanged, static_cast<std::uintptr_t>(sc.dpi), 0);
        RunUntil(sim.Now());
        EXPECT_EQ(w->width, sc.width) << sc.dpi;
        EXPECT_EQ(w->height, sc.height) << sc.dpi;
        EXPECT_EQ(w->bounds.left, before.left) << sc.dpi;
        EXPECT_EQ(w->bounds.top, before.top) << sc.dpi;
        EXPECT_TRUE(sim.WindowCovers(Form(), {before.left + sc.width / 2, before.top + sc.height - 2})) << sc.dpi;
    }
}

// The hover radius is sqrt(300) pixels at 1x, twice that at 2x.
struct RadiusCase {
    std::int32_t dpi, moved;
    bool hides;
};
class LevelScaleRadius : public ProgramTest, public ::testing::WithParamInterface<RadiusCase> {};

TEST_P(LevelScaleRadius, HoverLetsGoBeyondTheScaledRadius) {
    const RadiusCase c = GetParam();
    sim.monitor.dpi = c.dpi;
    StartAndSettle();
    sim.HoverTray({500, 700});
    RunUntil(sim.Now());
    ASSERT_TRUE(sim.Window(Form())->visible);
    sim.MovePointer({500 + c.moved, 700});
    RunUntil(sim.Now() + 200);
    EXPECT_EQ(sim.Window(Form())->visible, !c.hides);
}

INSTANTIATE_TEST_SUITE_P(Moves, LevelScaleRadius,
                         ::testing::Values(RadiusCase{96, 17, false}, RadiusCase{96, 18, true},
                                           RadiusCase{192, 34, false}, RadiusCase{192, 35, true}),
                         [](const auto& p) {
                             return "Dpi" + std::to_string(p.param.dpi) + "_By" + std::to_string(p.param.moved);
                         });

}  // namespace
}  // namespace wendrel::testing
