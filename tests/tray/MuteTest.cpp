// The mute switch, run as the whole program on virtual time: a middle click
// on the icon (or a host's secondary activation) turns it, a step up turns
// it off, a step down leaves it, and a switch turned elsewhere reaches the
// tip, which tells the level and the switch, and the icon's picture, which
// shows a muted loudspeaker while it is on.
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/TrayScenario.h"
#include "tray/TrayPicture.h"

namespace wendrel::testing {
namespace {

using plat::Point;

class Mute : public TrayScenario {
protected:
    // A press of the middle button at p, and its release `after` ms later
    // where the pointer is by then.
    void ClickMiddle(std::uint64_t t, Point p, std::uint64_t after, Point releasedAt) {
        sim.At(t, [this, p] {
            sim.MovePointer(p);
            sim.TrayNotify(plat::kMsgMButtonDown);
        });
        sim.At(t + after, [this, releasedAt] {
            sim.MovePointer(releasedAt);
            sim.TrayNotify(plat::kMsgMButtonUp);
        });
    }
};

// ------------------------------------------------------------ the middle click

struct MiddleCase {
    const char* name;
    std::int32_t dpi;
    std::uint64_t heldMs;
    std::int32_t movedBy;  // to the right, before the release
    bool toggles;
};
void PrintTo(const MiddleCase& c, std::ostream* os) { *os << c.name; }

class MiddleClick : public Mute, public ::testing::WithParamInterface<MiddleCase> {};

// Released before the first tick of the hold could find the pointer gone:
// only the release's own place and time decide.
TEST_P(MiddleClick, TogglesOnlyWhenReleasedNearAndSoonAndNeverSteps) {
    const MiddleCase& c = GetParam();
    sim.monitor.dpi = c.dpi;
    StartAndSettle(Both(20 * kStep));
    const Point p{400, 700};
    ClickMiddle(kSettled, p, c.heldMs, {p.x + c.movedBy, p.y});
    RunUntil(kSettled + c.heldMs + 200);
    EXPECT_EQ(sim.muteWrites, c.toggles ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_EQ(sim.deviceMuted, c.toggles);
    EXPECT_TRUE(sim.volumeWrites.empty());
    EXPECT_FALSE(Holding);
}

INSTANTIATE_TEST_SUITE_P(Tray, MiddleClick,
                         ::testing::Values(MiddleCase{"Click", 96, 60, 0, true},
                                           MiddleCase{"At500Ms", 96, 500, 0, true},
                                           MiddleCase{"HeldLonger", 96, 501, 0, false},
                                           MiddleCase{"Released20Away", 96, 60, 20, true},
                                           MiddleCase{"Released21Away", 96, 60, 21, false},
                                           MiddleCase{"Released40AwayAt2x", 192, 60, 40, true},
                                           MiddleCase{"Released41AwayAt2x", 192, 60, 41, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// Each press-release pair is a click, the double-click's second press too:
// the switch goes on and off again, and the bar never moves.
TEST_F(Mute, EachPairOfADoubleClickTogglesAndOtherButtonsDoNot) {
    StartAndSettle(Both(20 * kStep));
    sim.MovePointer({400, 700});
    sim.At(kSettled, [&] { sim.TrayNotify(plat::kMsgMButtonDown); });
    sim.At(kSettled + 40, [&] { sim.TrayNotify(plat::kMsgMButtonUp); });
    sim.At(kSettled + 100, [&] { sim.TrayNotify(plat::kMsgMButtonDblClk); });
    sim.At(kSettled + 140, [&] { sim.TrayNotify(plat::kMsgMButtonUp); });
    RunUntil(kSettled + 400);
    EXPECT_EQ(sim.muteWrites, (std::vector<bool>{true, false}));

    // A release of another button ends a middle hold without a click, and
    // a left or right click is no middle click.
    sim.At(kSettled + 500, [&] { sim.TrayNotify(plat::kMsgMButtonDown); });
    sim.At(kSettled + 520, [&] { sim.TrayNotify(plat::kMsgLButtonUp); });
    sim.At(kSettled + 540, [&] { sim.TrayNotify(plat::kMsgMButtonUp); });
    Click(kSettled + 600);
    RunUntil(kSettled + 640);
    EXPECT_EQ(sim.muteWrites.size(), 2u);
}

// A middle hold ticks like the others: leaving its radius ends it, so the
// late release is no click either.
TEST_F(Mute, AMiddleHoldThatLeavesTheRadiusNeitherStepsNorToggles) {
    StartAndSettle(Both(20 * kStep));
    sim.MovePointer({400, 700});
    sim.At(kSettled, [&] { sim.TrayNotify(plat::kMsgMButtonDown); });
    sim.At(kSettled + 50, [&] { sim.MovePointer({430, 700}); });
    sim.At(kSettled + 100, [&] { sim.MovePointer({400, 700}); });  // back before the release
    sim.At(kSettled + 120, [&] { sim.TrayNotify(plat::kMsgMButtonUp); });
    RunUntil(kSettled + 600);
    EXPECT_TRUE(sim.muteWrites.empty());
    EXPECT_TRUE(sim.volumeWrites.empty());
}

TEST_F(Mute, WithoutAMuteSwitchAMiddleClickDoesNothingAndTheTipShowsTheLevelOnly) {
    sim.deviceHasMute = false;
    sim.deviceMuted = true;  // whatever a device says, without a switch it is not shown
    StartAndSettle(Both(30146));
    ClickMiddle(kSettled, {400, 700}, 60, {400, 700});
    sim.At(kSettled + 200, [&] { sim.HostSecondaryActivate({400, 700}); });
    RunUntil(kSettled + 400);
    EXPECT_EQ(sim.muteWrites, (std::vector<bool>{}));
    EXPECT_EQ(Icon().tip, "Wendrel: 46 %. Double-click for menu.");
}

// The switch and the level are two controls: a device whose level cannot
// be read (the copy serves) may still have a switch to turn.
TEST_F(Mute, ASwitchWhoseLevelCannotBeReadStillToggles) {
    sim.failVolumeRead = true;
    StartAndSettle();
    ClickMiddle(kSettled, {400, 700}, 60, {400, 700});
    RunUntil(kSettled + 100);
    EXPECT_EQ(sim.muteWrites, (std::vector<bool>{true}));
    EXPECT_TRUE(WendrelForm->RLed1->Muted());
    EXPECT_EQ(Icon().tip, "Wendrel: muted (0 %). Double-click for menu.");
}

// A host passes a middle click on as SecondaryActivate.
TEST_F(Mute, AHostsSecondaryActivationToggles) {
    StartAndSettle(Both(30146));
    sim.At(kSettled, [&] { sim.HostSecondaryActivate({1000, 10}); });
    RunUntil(kSettled + 10);
    EXPECT_TRUE(sim.deviceMuted);
    EXPECT_EQ(Icon().hostTip.text, "Muted (46 %)");
    sim.At(kSettled + 20, [&] { sim.HostSecondaryActivate({1000, 10}); });
    RunUntil(kSettled + 30);
    EXPECT_FALSE(sim.deviceMuted);
    EXPECT_EQ(Icon().hostTip.text, "46 %");
}

// ------------------------------------------------------------ steps while muted

struct StepCase {
    const char* name;
    std::function<void(Mute&, sim::SimPlatform&)> step;
    bool up;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class StepWhileMuted : public Mute, public ::testing::WithParamInterface<StepCase> {
public:
    void Hold(std::uint32_t down, std::uint32_t up) {
        sim.MovePointer({400, 700});
        sim.TrayNotify(down);
        sim.After(85, [this, up] { sim.TrayNotify(up); });  // one tick
    }
    void HoverAndWheel(std::int32_t delta) {
        sim.HoverTray({400, 700});
        sim.After(5, [this, delta] { sim.Wheel(delta); });
    }
};

// A step up turns the switch off before it writes the level, as the
// desktops' own controls do; a step down leaves it on.
TEST_P(StepWhileMuted, UpUnmutesThenStepsDownKeepsTheMute) {
    const StepCase& c = GetParam();
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    sim.SetMuteFromOutside(true);
    RunUntil(kSettled);
    sim.At(kSettled + 10, [&] { c.step(*this, sim); });
    RunUntil(kSettled + 300);
    const std::uint32_t stepped = c.up ? start + kStep : start - kStep;
    EXPECT_EQ(sim.deviceVolume, Both(stepped));
    EXPECT_EQ(sim.deviceMuted, !c.up);
    EXPECT_EQ(sim.muteWrites, c.up ? std::vector<bool>{false} : std::vector<bool>{});
    EXPECT_TRUE(Shows(c.up ? TrayLook::OneWave : TrayLook::Muted));  // at 42 % or 38 %
    if (c.up) {
        const auto& e = sim.effects;
        EXPECT_LT(std::find(e.begin(), e.end(), "mute write off"), std::find(e.begin(), e.end(), "volume write"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, StepWhileMuted,
    ::testing::Values(
        StepCase{"WheelUp", [](Mute& m, auto&) { static_cast<StepWhileMuted&>(m).HoverAndWheel(120); }, true},
        StepCase{"WheelDown", [](Mute& m, auto&) { static_cast<StepWhileMuted&>(m).HoverAndWheel(-120); }, false},
        StepCase{"HotKeyUp", [](Mute&, auto& s) { s.PressHotKey(plat::kModAlt, plat::kVkAdd); }, true},
        StepCase{"HotKeyDown", [](Mute&, auto& s) { s.PressHotKey(plat::kModAlt, plat::kVkSubtract); }, false},
        StepCase{
            "HoldLeft",
            [](Mute& m, auto&) { static_cast<StepWhileMuted&>(m).Hold(plat::kMsgLButtonDown, plat::kMsgLButtonUp); },
            true},
        StepCase{
            "HoldRight",
            [](Mute& m, auto&) { static_cast<StepWhileMuted&>(m).Hold(plat::kMsgRButtonDown, plat::kMsgRButtonUp); },
            false},
        StepCase{"HostScrollUp",
                 [](Mute&, auto& s) {
                     s.HostScroll(120, {1000, 10});
                 },
                 true},
        StepCase{"HostScrollDown",
                 [](Mute&, auto& s) {
                     s.HostScroll(-120, {1000, 10});
                 },
                 false}),
    [](const auto& p) { return std::string(p.param.name); });

// Above 100 % a step up writes no level, and still unmutes.
TEST_F(Mute, AStepUpAbove100UnmutesAndWritesNoLevel) {
    StartAndSettle();
    sim.SetVolumeFromOutside(0xFFFFFFFF, true, 120);
    sim.SetMuteFromOutside(true);
    sim.At(kSettled + 10, [&] { sim.PressHotKey(plat::kModAlt, plat::kVkAdd); });
    RunUntil(kSettled + 100);
    EXPECT_TRUE(sim.volumeWrites.empty());
    EXPECT_FALSE(sim.deviceMuted);
    EXPECT_EQ(Icon().tip, "Wendrel: 120 %. Double-click for menu.");
}

// ------------------------------------------------------------------ the tip

struct TipCase {
    std::uint32_t word;
    bool aboveFull;
    std::uint32_t devicePercent;
    bool muted;
    const char* line;
    const char* text;  // under the host's title, "Wendrel"
    TrayLook look;     // the picture's band, or the cross
};
void PrintTo(const TipCase& c, std::ostream* os) { *os << c.line; }

class MuteTip : public Mute, public ::testing::WithParamInterface<TipCase> {};

// A level and a switch set elsewhere reach the tip; the picture is sent
// again only for the switch or another band, and agrees with the tip.
TEST_P(MuteTip, FollowsTheLevelAndTheSwitchSetElsewhere) {
    const TipCase& c = GetParam();
    StartAndSettle(Both(13 * kStep));  // 26 %: one wave
    const int before = Icon().pictureChanges;
    sim.SetVolumeFromOutside(c.word, c.aboveFull, c.devicePercent);
    sim.SetMuteFromOutside(c.muted);
    RunUntil(kSettled + 10);
    EXPECT_EQ(Icon().tip, c.line);
    EXPECT_EQ(Icon().hostTip, (plat::TrayTip{c.line, "Wendrel", c.text}));
    EXPECT_LE(Icon().tip.size(), 63u);
    EXPECT_TRUE(Shows(c.look));
    EXPECT_EQ(Icon().pictureChanges - before, c.look == TrayLook::OneWave ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, MuteTip,
    ::testing::Values(
        TipCase{0, false, 0, false, "Wendrel: 0 %. Double-click for menu.", "0 %", TrayLook::NoWave},
        TipCase{0, false, 0, true, "Wendrel: muted (0 %). Double-click for menu.", "Muted (0 %)", TrayLook::Muted},
        TipCase{Both(30146), false, 0, false, "Wendrel: 46 %. Double-click for menu.", "46 %", TrayLook::OneWave},
        TipCase{Both(30146), false, 0, true, "Wendrel: muted (46 %). Double-click for menu.", "Muted (46 %)",
                TrayLook::Muted},
        TipCase{Both(65535), false, 100, false, "Wendrel: 100 %. Double-click for menu.", "100 %", TrayLook::TwoWaves},
        TipCase{Both(65535), false, 100, true, "Wendrel: muted (100 %). Double-click for menu.", "Muted (100 %)",
                TrayLook::Muted},
        TipCase{Both(65535), true, 120, false, "Wendrel: 120 %. Double-click for menu.", "120 %", TrayLook::TwoWaves},
        TipCase{Both(65535), true, 120, true, "Wendrel: muted (120 %). Double-click for menu.", "Muted (120 %)",
                TrayLook::Muted},
        // Only the left channel above 100 %: the bar's channel is at 50 %.
        TipCase{0xFFFFu | (32768u << 16), true, 50, false, "Wendrel: 50 %. Double-click for menu.", "50 %",
                TrayLook::TwoWaves},
        // The sound server's highest level: 50 characters.
        TipCase{Both(65535), true, 3276800, true, "Wendrel: muted (3276800 %). Double-click for menu.",
                "Muted (3276800 %)", TrayLook::Muted}));

// A step changes the tip, never the picture; a step that changes nothing
// changes no tip either.
TEST_F(Mute, StepsChangeOnlyTheTip) {
    StartAndSettle(Both(65535 - kStep));
    const int before = Icon().tipChanges;
    for (int i = 0; i < 3; ++i) sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
    RunUntil(kSettled + 10);
    EXPECT_EQ(Icon().tip, "Wendrel: 100 %. Double-click for menu.");
    EXPECT_EQ(Icon().tipChanges, before + 1);
    EXPECT_EQ(Icon().pictureChanges, 0);
}

// ----------------------------------------------------------- the picture

// The picture follows the switch, wherever it is turned, and is sent once a
// flip: never for a step, nor for the switch read again unchanged.  Muted,
// a level set meanwhile in another band shows when the switch goes off.
TEST_F(Mute, ThePictureChangesOnceAFlipAndNeverForAStep) {
    StartAndSettle(Both(40 * kStep));  // 80 %: the stored picture, none sent
    EXPECT_TRUE(Shows(TrayLook::TwoWaves));
    sim.SetMuteFromOutside(true);
    RunUntil(kSettled + 10);
    EXPECT_TRUE(Shows(TrayLook::Muted));
    EXPECT_EQ(Icon().pictureChanges, 1);

    const int tips = Icon().tipChanges;
    sim.At(kSettled + 20, [&] { sim.PressHotKey(plat::kModAlt, plat::kVkSubtract); });
    sim.At(kSettled + 40, [&] { sim.SetVolumeFromOutside(Both(10 * kStep)); });
    sim.At(kSettled + 60, [&] { sim.SetMuteFromOutside(true); });
    RunUntil(kSettled + 100);
    EXPECT_GT(Icon().tipChanges, tips);
    EXPECT_EQ(Icon().pictureChanges, 1);
    EXPECT_TRUE(Shows(TrayLook::Muted));

    sim.SetMuteFromOutside(false);
    RunUntil(kSettled + 110);
    EXPECT_TRUE(Shows(TrayLook::OneWave));  // at 20 %
    EXPECT_EQ(Icon().pictureChanges, 2);
    // Turned here, by a middle click: the same.
    ClickMiddle(kSettled + 200, {400, 700}, 60, {400, 700});
    RunUntil(kSettled + 400);
    EXPECT_TRUE(Shows(TrayLook::Muted));
    EXPECT_EQ(Icon().pictureChanges, 3);
}

struct StartCase {
    const char* name;
    bool hasMute, muted;
    bool showsMuted;
};
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class MuteAtStart : public Mute, public ::testing::WithParamInterface<StartCase> {};

// A device muted before the program starts shows the muted picture from
// the start; one with no switch its level's picture, whatever it claims.
// A tray host that restarts gets the picture of the moment.
TEST_P(MuteAtStart, ShowsTheSwitchAsItIsAndKeepsItOverATrayRestart) {
    const StartCase& c = GetParam();
    sim.deviceHasMute = c.hasMute;
    sim.deviceMuted = c.muted;
    StartAndSettle(Both(30146));
    const TrayLook look = c.showsMuted ? TrayLook::Muted : TrayLook::OneWave;  // at 46 %
    EXPECT_TRUE(Shows(look));
    sim.At(kSettled, [&] { sim.RestartTrayHost(); });
    RunUntil(kSettled + 10);
    ASSERT_EQ(sim.TrayIcons().size(), 1u);
    EXPECT_TRUE(Shows(look));
}

INSTANTIATE_TEST_SUITE_P(Devices, MuteAtStart,
                         ::testing::Values(StartCase{"Muted", true, true, true},
                                           StartCase{"NotMuted", true, false, false},
                                           StartCase{"NoSwitch", false, true, false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace wendrel::testing
