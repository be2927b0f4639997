// The band rule: which picture the icon shows for the tip's percentage and
// the mute switch.
#include <gtest/gtest.h>

#include <cstdint>

#include "tray/TrayLook.h"

namespace wendrel {
namespace {

TEST(TrayLookTest, TheBandsOfTheTipsPercentage) {
    const struct {
        std::uint32_t percent;
        bool muted;
        TrayLook look;
    } cases[] = {
        {0, false, TrayLook::NoWave},
        {1, false, TrayLook::OneWave},
        {2, false, TrayLook::OneWave},
        {49, false, TrayLook::OneWave},
        {50, false, TrayLook::TwoWaves},
        {100, false, TrayLook::TwoWaves},
        {101, false, TrayLook::TwoWaves},
        {3276800, false, TrayLook::TwoWaves},
        // Muted, the cross at any level.
        {0, true, TrayLook::Muted},
        {1, true, TrayLook::Muted},
        {49, true, TrayLook::Muted},
        {50, true, TrayLook::Muted},
        {100, true, TrayLook::Muted},
        {150, true, TrayLook::Muted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookFor(c.percent, c.muted), c.look) << c.percent << " %" << (c.muted ? ", muted" : "");
}

}  // namespace
}  // namespace wendrel
