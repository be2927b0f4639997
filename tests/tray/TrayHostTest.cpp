// A status-notifier host's calls, run as the whole program on virtual time:
// a scroll shows the level window at the host's point until 1.5 s after the
// last call; activation shows it as hover does; the menu is ours at the
// host's point, or answered at once with the choice made in the host's own
// menu.  How a scroll is counted in notches is the tray-icon component's
// (tests/ui/TrayIconTest.cpp).
#include <ostream>
#include <string>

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
    sim.At(kSettled, [&] { sim.HostScroll(-1, kPanelPoint); });
    sim.At(kSettled + 1000, [&] { sim.HostScroll(-1, kPanelPoint); });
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
    sim.At(kSettled + 100, [&] { sim.HostScroll(-1, kPanelPoint); });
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
