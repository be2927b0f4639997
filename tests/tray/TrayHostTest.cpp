// A status-notifier host's calls, run as the whole program on virtual time:
// a scroll shows the level window at the host's point until 1.5 s after the
// last call; activation shows it as hover does; the menu is ours at the
// host's point, or answered at once with the choice made in the host's own
// menu.  How a scroll is counted in notches is the tray-icon component's
// (tests/ui/TrayIconTest.cpp).
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/TrayScenario.h"

namespace wendrel::testing {
namespace {

using plat::Point;

class TrayHost : public TrayScenario {};

constexpr Point kPanelPoint{700, 760};
// Where the level window goes for a host's point near the bottom edge: 16
// pixels left of it, its bottom edge 15 pixels above it.
constexpr plat::Rect kPlaced{700 - 16, 760 - 163 - 15, 700 - 16 + 26, 760 - 15};

TEST_F(TrayHost, ScrollShowsTheLevelWindowAtTheHostPointUntilOneAndAHalfSecondsAfterTheLastCall) {
    StartAndSettle(Both(10 * kStep));
    sim.At(kSettled, [&] { sim.HostScroll(120, kPanelPoint); });
    sim.At(kSettled + 1000, [&] { sim.HostScroll(120, kPanelPoint); });
    bool shownAtFirst = false, shownAfterTheSecond = false;
    plat::Rect bounds;
    sim.At(kSettled + 10, [&] {
        shownAtFirst = LevelWindowShown();
        bounds = LevelWindowBounds();
    });
    // 1.5 s after the first call, but only 0.5 s after the second.
    sim.At(kSettled + 1500 + 10, [&] { shownAfterTheSecond = LevelWindowShown(); });
    RunUntil(kSettled + 1000 + 1490);
    EXPECT_TRUE(shownAtFirst);
    EXPECT_EQ(bounds, kPlaced);
    EXPECT_TRUE(shownAfterTheSecond);
    EXPECT_TRUE(LevelWindowShown());
    // Shown for a host, not by hover: the wheel over the tray is not taken,
    // and no hover tracking runs.
    EXPECT_EQ(sim.WheelCapture(), 0u);
    EXPECT_FALSE(Hovering);
    RunUntil(kSettled + 1000 + 1510);
    EXPECT_FALSE(LevelWindowShown());
    EXPECT_EQ(sim.deviceVolume, Both(12 * kStep));
    // Nothing left running: idle again.
    EXPECT_TRUE(sim.Timers().empty());
}

// Calls that come faster than the program handles them are one burst: their
// notches move the level in memory, step by step as the wheel's would, and
// the burst ends in one write and one repaint.
struct BurstCase {
    const char* name;
    std::uint32_t start;
    bool aboveFull;                    // the device stands above 100 %
    std::vector<std::int32_t> deltas;  // one host call each, all queued at once
    std::vector<std::uint32_t> writes;
};
void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uint32_t Word(std::uint32_t left, std::uint32_t right) { return left | (right << 16); }

std::vector<std::int32_t> Repeat(std::int32_t delta, int times, std::vector<std::int32_t> then = {}) {
    std::vector<std::int32_t> v(static_cast<std::size_t>(times), delta);
    v.insert(v.end(), then.begin(), then.end());
    return v;
}

class TrayHostBurst : public TrayHost, public ::testing::WithParamInterface<BurstCase> {};

TEST_P(TrayHostBurst, WritesOnceWhatTheStepsOneByOneGive) {
    const BurstCase& c = GetParam();
    StartAndSettle(c.start);
    if (c.aboveFull) sim.SetVolumeFromOutside(c.start, true);
    sim.At(kSettled, [&] {
        for (std::int32_t delta : c.deltas) sim.HostScroll(delta, kPanelPoint);
    });
    RunUntil(kSettled + 100);
    EXPECT_EQ(sim.volumeWrites, c.writes);
    const std::uint32_t shown = c.writes.empty() ? c.start : c.writes.back();
    EXPECT_EQ(WendrelForm->RLed1->Position(), static_cast<std::int32_t>(shown >> 16));
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, TrayHostBurst,
    ::testing::Values(
        // The top clips the left channel's gain on the way up; the way down
        // keeps both equal: no net count of steps gives this.
        BurstCase{
            "ThirtyUpThenThirtyDown", Word(0, 30000), false, Repeat(120, 30, Repeat(-120, 30)), {Word(26235, 26235)}},
        BurstCase{"SaturatesAtTheTop", Both(60000), false, Repeat(120, 10), {Both(65535)}},
        BurstCase{"SaturatesAtTheBottom", Both(2000), false, {-1200, -120}, {Both(0)}},
        // The most a backend hands on of one call (a hundred notches): the
        // whole range each way, ending where the last one goes.
        BurstCase{
            "WholeRangeBackAndForth", Both(20 * 1310), false, {12000, -12000, 12000, -12000, 12000}, {Both(65535)}},
        BurstCase{"WholeRangeEndingDown", Word(500, 40000), false, {12000, -12000}, {Both(0)}},
        // Above 100 % a step up leaves the device alone; a step down goes
        // one step below the top, and steps from there on are ordinary.
        BurstCase{"AboveFullUpOnly", Both(65535), true, Repeat(120, 5), {}},
        BurstCase{"AboveFullUpThenDown", Both(65535), true, {120, 120, -120}, {Both(64225)}},
        BurstCase{"AboveFullDownThenUp", Both(65535), true, {-120, -120, 120}, {Both(64225)}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TrayHost, BurstsApartAreWrittenEachAndAHotKeyComesAfterTheBurstBeforeIt) {
    StartAndSettle(Both(10 * kStep));
    sim.At(kSettled, [&] { sim.HostScroll(240, kPanelPoint); });
    sim.At(kSettled + 100, [&] { sim.HostScroll(-120, kPanelPoint); });
    RunUntil(kSettled + 200);
    EXPECT_EQ(sim.volumeWrites, (std::vector<std::uint32_t>{Both(12 * kStep), Both(11 * kStep)}));

    // A hot key between a burst and its write comes after the burst's notches.
    sim.At(kSettled + 300, [&] {
        sim.HostScroll(120, kPanelPoint);
        sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
    });
    RunUntil(kSettled + 400);
    EXPECT_EQ(sim.volumeWrites.size(), 4u);
    EXPECT_EQ(sim.volumeWrites[2], Both(12 * kStep));
    EXPECT_EQ(sim.volumeWrites[3], Both(13 * kStep));
}

TEST_F(TrayHost, WithNoTimerEachCallIsWrittenAtOnce) {
    StartAndSettle(Both(10 * kStep));
    sim.refuseTimers = true;
    sim.At(kSettled, [&] {
        sim.HostScroll(120, kPanelPoint);
        sim.HostScroll(120, kPanelPoint);
    });
    RunUntil(kSettled + 100);
    EXPECT_EQ(sim.volumeWrites, (std::vector<std::uint32_t>{Both(11 * kStep), Both(12 * kStep)}));
}

TEST_F(TrayHost, ActivateShowsTheLevelAsHoverDoesAndHidesAfterOneAndAHalfSeconds) {
    StartAndSettle(Both(10 * kStep));
    sim.SetVolumeFromOutside(Both(30 * kStep));
    const std::size_t mark = sim.effects.size();
    sim.At(kSettled + 100, [&] { sim.HostActivate(kPanelPoint); });
    RunUntil(kSettled + 110);
    EXPECT_TRUE(LevelWindowShown());
    EXPECT_EQ(LevelWindowBounds(), kPlaced);
    EXPECT_EQ(WendrelForm->RLed1->Position(), static_cast<std::int32_t>(30 * kStep));
    EXPECT_EQ(Count(EffectsFrom(mark), "foreground app"), 1u);
    EXPECT_TRUE(sim.volumeWrites.empty());
    RunUntil(kSettled + 100 + 1490);
    EXPECT_TRUE(LevelWindowShown());
    RunUntil(kSettled + 100 + 1510);
    EXPECT_FALSE(LevelWindowShown());
}

TEST_F(TrayHost, AWindowThatHoverShowedHidesByHoversRule) {
    // A host call while hover holds the window (an item and an XEmbed icon
    // never show together, but a call may arrive as the icon moves) leaves
    // hover's tracking in charge.
    StartAndSettle(Both(10 * kStep));
    sim.At(kSettled, [&] { sim.HoverTray({500, 700}); });
    sim.At(kSettled + 100, [&] { sim.HostScroll(120, kPanelPoint); });
    RunUntil(kSettled + 3000);
    EXPECT_TRUE(LevelWindowShown());
    EXPECT_EQ(sim.deviceVolume, Both(11 * kStep));
}

TEST_F(TrayHost, ContextMenuWithoutAChoiceShowsOurMenuAtTheHostPoint) {
    StartAndSettle();
    EXPECT_EQ(sim.TrayMenuEntries().size(), 4u);
    sim.At(kSettled, [&] { sim.HostMenu({300, 20}); });
    sim.At(kSettled + 100, [&] { sim.DismissMenu(); });
    RunUntil(kSettled + 200);
    ASSERT_EQ(sim.Menus().size(), 1u);
    EXPECT_EQ(sim.Menus()[0].at, (Point{300, 20}));
    EXPECT_EQ(sim.OpenMenus(), 0);
    EXPECT_FALSE(ui::Application->Terminated());
}

struct ChoiceCase {
    const char* caption;
    bool ends;        // the run ends
    bool aboutShown;  // the About box opens
};
void PrintTo(const ChoiceCase& c, std::ostream* os) { *os << c.caption; }

class TrayHostMenuChoice : public TrayHost, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(TrayHostMenuChoice, AChoiceInTheHostsMenuActsAtOnceWithNoMenuOfOurs) {
    StartAndSettle();
    sim.At(kSettled, [&] { sim.HostMenu({0, 0}, GetParam().caption); });
    sim.At(kSettled + 500, [&] { sim.CloseMessageBox(); });
    RunUntil(kSettled + 1000);
    EXPECT_TRUE(sim.Menus().empty());
    EXPECT_EQ(ui::Application->Terminated(), GetParam().ends);
    EXPECT_EQ(!sim.MessageBoxes().empty(), GetParam().aboutShown);
}

INSTANTIATE_TEST_SUITE_P(Choices, TrayHostMenuChoice,
                         ::testing::Values(ChoiceCase{"Exit", true, false}, ChoiceCase{"About", false, true}),
                         [](const auto& p) { return std::string(p.param.caption); });

}  // namespace
}  // namespace wendrel::testing
