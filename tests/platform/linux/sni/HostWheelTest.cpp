// Each status-notifier host's count of the wheel, turned into wheel units
// (120 a notch, up positive): Qt's 120ths, waybar's rounded smooth scroll,
// GNOME's smooth scroll rounded down.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/sni/HostWheel.h"

namespace wendrel::plat::sni {
namespace {

// Calls `every` ms apart, each with the delta as the host sends it.
struct Calls {
    std::vector<std::int32_t> deltas;
    std::uint64_t every;
};

std::vector<std::int32_t> Times(int n, std::int32_t delta) { return std::vector<std::int32_t>(n, delta); }

// The wheel units the calls come to, starting at `at`.
std::int32_t Total(HostWheel& wheel, const Calls& calls, std::uint64_t& at) {
    std::int32_t total = 0;
    for (std::int32_t d : calls.deltas) {
        total += wheel.Take(d, at);
        at += calls.every;
    }
    return total;
}

struct WheelCase {
    const char* name;
    Calls calls;
    std::int32_t units;  // what they come to, up positive
};

TEST(HostWheel, TurnsEachHostsCountIntoWheelUnits) {
    const WheelCase cases[] = {
        // Qt: 120 a notch, up positive, parts of a notch as they are.
        {"Qt notch up", {{120}, 200}, 120},
        {"Qt two notches down in one call", {{-240}, 200}, -240},
        {"Qt eighths of a notch", {Times(8, 15), 10}, 120},
        {"Qt parts once its count is known", {{120, 7, -3}, 10}, 124},
        {"Qt beyond the whole range is a hundred notches", {{32767}, 10}, 12000},
        {"Qt a hundred notches the other way", {{-32768}, 10}, -12000},
        // waybar: a call a notch, down positive, 1 or 2 a notch.
        {"waybar notch up", {{-1}, 200}, 120},
        {"waybar notch down", {{1}, 200}, -120},
        {"waybar notch read as 2", {{-2}, 200}, 120},
        {"waybar back and forth", {{-2, -2, 2}, 200}, 120},
        {"waybar notches turned fast", {Times(5, -1), 50}, 600},
        // GNOME, a detented wheel: exactly 1 or -1 a notch, whether or not
        // the rounding down is known yet.
        {"GNOME wheel notches up", {Times(3, -1), 200}, 360},
        {"GNOME wheel notches after a touchpad's part", {{0, -1, -1, 1}, 200}, -60 + 120 + 120 - 120},
        // GNOME, a touchpad: parts of a notch rounded down, the middle of
        // each counted: -1 going up, 0 going down.
        {"GNOME touchpad up a little", {{0, -1, -1, -1, -1}, 20}, -60 + 4 * 60},
        {"GNOME touchpad down a little", {{0, 0, 0, 0}, 20}, -4 * 60},
        {"GNOME touchpad fast down", {{0, 1, 1}, 20}, -60 - 2 * 180},
    };
    for (const WheelCase& c : cases) {
        HostWheel wheel;
        std::uint64_t at = 1000;
        EXPECT_EQ(Total(wheel, c.calls, at), c.units) << c.name;
    }
}

// A long touchpad stream each way: the level goes as far up as it comes back
// down (within half a notch), and never faster than a real wheel turns.
TEST(HostWheel, AGnomeStreamComesDownAsItWentUpAndNoFasterThanAWheel) {
    HostWheel wheel;
    std::uint64_t at = 1000;
    EXPECT_EQ(wheel.Take(0, at), -60);  // the host shows its rounding down
    at += 1000;
    const Calls up{Times(100, -1), 8};
    const Calls down{Times(100, 0), 8};
    const std::int32_t wentUp = Total(wheel, up, at);
    at += 1000;
    const std::int32_t cameDown = Total(wheel, down, at);

    const std::int32_t fastest =
        static_cast<std::int32_t>((HostWheel::kHeadStartNotches + 800 / HostWheel::kFastestNotchMs + 1) * 120);
    EXPECT_GT(wentUp, 0);
    EXPECT_LE(wentUp, fastest);
    EXPECT_LT(cameDown, 0);
    EXPECT_LE(-cameDown, fastest);
    EXPECT_LE(std::abs(wentUp + cameDown), 60);
}

// A quick turn up and straight back down, both faster than a wheel: the way
// back is held to the same pace as the way up, so it ends where it began.
TEST(HostWheel, AQuickTurnBackGoesAsFarAsTheTurnUp) {
    HostWheel wheel;
    std::uint64_t at = 1000;
    wheel.Take(0, at);
    at += 1000;
    const std::int32_t up = Total(wheel, {Times(30, -1), 1}, at);
    const std::int32_t down = Total(wheel, {Times(30, 0), 1}, at);
    EXPECT_GT(up, 0);
    EXPECT_EQ(up + down, 0);
}

// A stream of notch-a-call deltas closer than any wheel turns moves no faster
// than one; after a pause the head start is back.
TEST(HostWheel, CallsFasterThanAWheelAreHeldToAWheelsPace) {
    HostWheel wheel;
    std::uint64_t at = 1000;
    // 50 calls over 49 ms: the head start, then a wheel's pace.
    const std::int32_t burst = Total(wheel, {Times(50, -1), 1}, at);
    EXPECT_EQ(burst,
              HostWheel::kHeadStartNotches * 120 + 49 * 120 / static_cast<std::int32_t>(HostWheel::kFastestNotchMs));
    at += 10'000;
    EXPECT_EQ(Total(wheel, {Times(3, -1), 1}, at), 360);
}

// Qt's count, once shown, stays; a new showing of the item may be another
// host's, whose calls count again as a call a notch.
TEST(HostWheel, ResetForgetsTheHostsCount) {
    HostWheel wheel;
    EXPECT_EQ(wheel.Take(120, 1000), 120);
    EXPECT_EQ(wheel.Take(-1, 1200), -1);  // a Qt part of a notch
    wheel.Reset();
    EXPECT_EQ(wheel.Take(-1, 1400), 120);  // waybar's notch up
}

}  // namespace
}  // namespace wendrel::plat::sni
