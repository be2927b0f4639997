// The icon's picture shows the level's band, run as the whole program on
// virtual time: the band's picture from the start, a picture sent exactly
// when a level crosses into another band, and none for a step inside one,
// which changes only the tip.
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>

#include "support/TrayScenario.h"
#include "tray/TrayPicture.h"

namespace wendrel::testing {
namespace {

class TrayBand : public TrayScenario {
protected:
    // The percentage the host's tip tells ("46 %").
    std::uint32_t TipPercent() const {
        const std::string& text = Icon().hostTip.text;
        std::uint32_t percent = 0;
        std::from_chars(text.data(), text.data() + text.size(), percent);
        return percent;
    }
};

struct EdgeCase {
    const char* name;
    std::uint32_t from;  // the word at start
    TrayLook fromLook;
    std::uint32_t to;  // then set elsewhere
    bool aboveFull;
    std::uint32_t devicePercent;
    TrayLook look;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class BandEdge : public TrayBand, public ::testing::WithParamInterface<EdgeCase> {};

// The right channel's percentage, as the tip rounds it: 327 of 65535 is
// 0 %, 328 is 1 %, 32439 is 49 %, 32440 is 50 %.
TEST_P(BandEdge, ThePictureIsTheTipsBandAndIsSentOnlyWhenTheBandChanges) {
    const EdgeCase& c = GetParam();
    StartAndSettle(c.from);
    EXPECT_TRUE(Shows(c.fromLook));
    EXPECT_EQ(LookFor(TipPercent(), false), c.fromLook);
    const int pictures = Icon().pictureChanges, tips = Icon().tipChanges;
    sim.SetVolumeFromOutside(c.to, c.aboveFull, c.devicePercent);
    RunUntil(kSettled + 10);
    EXPECT_TRUE(Shows(c.look));
    EXPECT_EQ(LookFor(TipPercent(), false), c.look) << Icon().hostTip.text;
    EXPECT_EQ(Icon().pictureChanges - pictures, c.look == c.fromLook ? 0 : 1);
    EXPECT_LE(Icon().tipChanges - tips, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, BandEdge,
    ::testing::Values(EdgeCase{"Still0", 0, TrayLook::NoWave, Both(327), false, 0, TrayLook::NoWave},
                      EdgeCase{"0To1", Both(327), TrayLook::NoWave, Both(328), false, 0, TrayLook::OneWave},
                      EdgeCase{"1To0", Both(328), TrayLook::OneWave, Both(327), false, 0, TrayLook::NoWave},
                      EdgeCase{"1To49", Both(328), TrayLook::OneWave, Both(32439), false, 0, TrayLook::OneWave},
                      EdgeCase{"49To50", Both(32439), TrayLook::OneWave, Both(32440), false, 0, TrayLook::TwoWaves},
                      EdgeCase{"50To49", Both(32440), TrayLook::TwoWaves, Both(32439), false, 0, TrayLook::OneWave},
                      EdgeCase{"50To100", Both(32440), TrayLook::TwoWaves, Both(65535), false, 0, TrayLook::TwoWaves},
                      EdgeCase{"100To150", Both(65535), TrayLook::TwoWaves, Both(65535), true, 150, TrayLook::TwoWaves},
                      EdgeCase{"0To150", 0, TrayLook::NoWave, Both(65535), true, 150, TrayLook::TwoWaves},
                      EdgeCase{"100To0", Both(65535), TrayLook::TwoWaves, 0, false, 0, TrayLook::NoWave},
                      // The bar's channel is the right one: the left alone at full is 0 %.
                      EdgeCase{"LeftOnly", Both(32440), TrayLook::TwoWaves, 0xFFFFu, false, 0, TrayLook::NoWave}),
    [](const auto& p) { return std::string(p.param.name); });

// The wheel's whole course, 51 steps up from silence and 51 down: every
// step changes the tip, and the picture changes exactly where the tip's
// percentage enters another band, four times.
TEST_F(TrayBand, AWalkAcrossEveryBandSendsAPictureAtEachCrossingOnly) {
    StartAndSettle(0);
    std::uint64_t t = kSettled;
    int crossings = 0;
    for (int i = 0; i < 102; ++i) {
        SCOPED_TRACE(i);
        const TrayLook before = LookFor(TipPercent(), false);
        const int pictures = Icon().pictureChanges, tips = Icon().tipChanges;
        const std::uint32_t key = i < 51 ? plat::kVkAdd : plat::kVkSubtract;
        sim.At(t += 10, [&, key] { sim.PressHotKey(plat::kModAlt, key); });
        RunUntil(t + 5);
        const TrayLook now = LookFor(TipPercent(), false);
        // The top and the bottom of the range: a step that moves nothing.
        const bool moved = i != 50 && i != 101;
        EXPECT_EQ(Icon().tipChanges - tips, moved ? 1 : 0);
        EXPECT_EQ(Icon().pictureChanges - pictures, now == before ? 0 : 1);
        EXPECT_TRUE(Shows(now));
        crossings += now != before;
    }
    EXPECT_EQ(crossings, 4);
}

// Muted at any level, the cross; unmuted, the band of the level of the
// moment, which moved meanwhile.
TEST_F(TrayBand, MutedTheCrossAtAnyLevelThenTheBandOfTheMoment) {
    StartAndSettle(Both(65535));
    sim.SetMuteFromOutside(true);
    RunUntil(kSettled + 10);
    EXPECT_TRUE(Shows(TrayLook::Muted));
    const int pictures = Icon().pictureChanges;
    for (const std::uint32_t level : {32439u, 328u, 0u}) {
        sim.SetVolumeFromOutside(Both(level));
        RunUntil(kSettled + 20 + level);
        EXPECT_TRUE(Shows(TrayLook::Muted)) << level;
    }
    EXPECT_EQ(Icon().pictureChanges, pictures);
    sim.SetMuteFromOutside(false);
    RunUntil(kSettled + 40000);
    EXPECT_TRUE(Shows(TrayLook::NoWave));
    EXPECT_EQ(Icon().pictureChanges, pictures + 1);
}

}  // namespace
}  // namespace wendrel::testing
