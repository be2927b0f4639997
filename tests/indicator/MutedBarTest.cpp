// The bar while the device is muted: grey where it would be green and red,
// its lit count still the level's, as sharp as ever at every scale; and the
// window shown follows the switch as it follows the level.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "indicator/LevelWindowRules.h"
#include "platform/Scale.h"
#include "support/ProgramFixture.h"

namespace wendrel::testing {
namespace {

class MutedBar : public ProgramTest, public ::testing::WithParamInterface<std::tuple<std::int32_t, LitCase>> {
protected:
    void ShowByHover() {
        sim.HoverTray({500, 700});
        RunUntil(sim.Now());
        ASSERT_TRUE(sim.Window(Form())->visible);
    }
};

// Every bar pixel is the muted lit or unlit grey or the background; down
// the middle column 33 segments, the bottom `lit` of them lit.
TEST_P(MutedBar, IsGreyAndSharpWithTheLitCountOfItsLevel) {
    const auto [dpi, lit] = GetParam();
    const plat::Scale s = plat::Scale::FromDpi(dpi);
    sim.monitor.dpi = dpi;
    sim.deviceMuted = true;
    StartAndSettle((lit.rightChannel << 16) | 0xFFFFu);
    ShowByHover();
    const sim::SimWindow* w = sim.Window(Form());
    const std::set<std::uint32_t> colours{kBlack, kMutedLit, kMutedUnlit};
    const std::int32_t barTop = s.Of(28), barBottom = barTop + s.Of(134);
    for (std::int32_t y = barTop; y < barBottom; ++y)
        for (std::int32_t x = 0; x < w->width; ++x)
            ASSERT_TRUE(colours.contains(*sim.WindowPixel(Form(), {x, y}))) << "pixel " << x << "," << y;
    int segments = 0, litSeen = 0;
    std::uint32_t previous = kBlack;
    for (std::int32_t y = barTop; y < barBottom; ++y) {
        const std::uint32_t p = *sim.WindowPixel(Form(), {w->width / 2, y});
        if (p != kBlack && previous == kBlack) {
            ++segments;
            if (p == kMutedLit) ++litSeen;
        }
        previous = p;
    }
    EXPECT_EQ(segments, 33);
    EXPECT_EQ(litSeen, lit.lit);
}

INSTANTIATE_TEST_SUITE_P(Scales, MutedBar,
                         ::testing::Combine(::testing::Values(96, 120, 144, 192, 288),
                                            ::testing::Values(LitCase{0, 0}, LitCase{13100, 7}, LitCase{65535, 33})),
                         [](const auto& p) {
                             return "Dpi" + std::to_string(std::get<0>(p.param)) + "_Right" +
                                    std::to_string(std::get<1>(p.param).rightChannel);
                         });

// Turned elsewhere while the window shows: grey at once, and back to every
// pixel of the unmuted bar, with the level unchanged.
TEST_F(ProgramTest, TheShownBarFollowsTheSwitch) {
    StartAndSettle((32750u << 16) | 0xFFFFu);
    sim.HoverTray({500, 700});
    RunUntil(sim.Now());
    for (const bool muted : {true, false, true}) {
        sim.SetMuteFromOutside(muted);
        RunUntil(sim.Now() + 1);
        for (std::int32_t y = 28; y < 162; ++y)
            for (std::int32_t x = 0; x < kWindowWidth; ++x)
                ASSERT_EQ(*sim.WindowPixel(Form(), {x, y}), ExpectedBarPixel(x, y, 16, muted))
                    << "muted " << muted << ", pixel " << x << "," << y;
    }
}

}  // namespace
}  // namespace wendrel::testing
