// Pointer tracking on the tray icon, run as the whole program on virtual
// time: hover pops the level window up above the pointer, a held button
// steps the volume at every tick of the 80 ms timer.
#include <ostream>
#include <string>
#include <vector>

#include "support/TrayScenario.h"

namespace wendrel::testing {
namespace {

using plat::Point;

class TrayTracking : public TrayScenario {};

// The level window's bounds when hover shows it with the pointer at p:
// 16 pixels left of the pointer, its bottom edge 15 pixels above it.
plat::Rect PlacedAt(Point p) { return {p.x - 16, p.y - 163 - 15, p.x - 16 + 26, p.y - 15}; }

TEST_F(TrayTracking, FirstTickStopsTheTimerAndNothingTicksWhileThePointerIsAway) {
    Start();
    // The timer runs from the loading of the form...
    EXPECT_TRUE(ComponentTimerPending());
    RunUntil(79);
    EXPECT_TRUE(ComponentTimerPending());
    // ...until its first tick, which finds neither flag set.
    RunUntil(80);
    EXPECT_FALSE(ComponentTimerPending());
    EXPECT_FALSE(WendrelForm->Timer->Enabled());

    // Idle costs nothing: no timer of the program is left pending, and an
    // hour later nothing has happened.
    RunUntil(kSettled);
    EXPECT_TRUE(sim.Timers().empty());
    const std::size_t mark = sim.effects.size();
    RunUntil(kSettled + 3'600'000);
    EXPECT_TRUE(EffectsFrom(mark).empty());
    EXPECT_TRUE(sim.volumeWrites.empty());
}

struct PlacementCase {
    const char* name;
    plat::MonitorArea monitor;
    Point pointer;
    Point placed;  // the window's top-left corner
};

constexpr plat::Rect kScreen{0, 0, 1024, 768};
constexpr plat::MonitorArea kBottomPanel{kScreen, {0, 0, 1024, 728}};
constexpr plat::MonitorArea kTopPanel{kScreen, {0, 30, 1024, 768}};
constexpr plat::MonitorArea kNoPanel{kScreen, kScreen};
constexpr plat::MonitorArea kLeftMonitor{{-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}};
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class TrayHoverPlacement : public TrayTracking, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(TrayHoverPlacement, ShowsTheWindowAbovePointerBringsTheAppForwardAndTakesTheWheel) {
    const Point p = GetParam().pointer;
    sim.monitor = GetParam().monitor;
    StartAndSettle(Both(10 * kStep));
    EXPECT_EQ(sim.WheelCapture(), 0u);  // not for the start-up show
    const std::size_t mark = sim.effects.size();
    sim.At(kSettled, [&] { sim.HoverTray(p); });
    RunUntil(kSettled + 10);

    EXPECT_TRUE(LevelWindowShown());
    const plat::Rect b = LevelWindowBounds();
    const Point at = GetParam().placed;
    EXPECT_EQ(b, (plat::Rect{at.x, at.y, at.x + 26, at.y + 163}));
    EXPECT_EQ(sim.WheelCapture(), Form());
    EXPECT_TRUE(Hovering);
    EXPECT_EQ(HoverPoint.x, p.x);
    EXPECT_EQ(HoverPoint.y, p.y);
    EXPECT_TRUE(ComponentTimerPending());
    EXPECT_FALSE(sim.TaskbarButtonVisible());
    // The application window was made the foreground window once, and the
    // focus went on to the level window, so the wheel reaches it.
    EXPECT_EQ(Count(EffectsFrom(mark), "foreground app"), 1u);
    EXPECT_EQ(sim.Focus(), Form());
    sim.At(kSettled + 20, [&] { sim.Wheel(120); });
    RunUntil(kSettled + 30);
    EXPECT_EQ(sim.volumeWrites, (std::vector<std::uint32_t>{Both(11 * kStep)}));
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayHoverPlacement,
                         ::testing::Values(
                             // Where it fits, just above the pointer, also with the
                             // pointer on a bottom taskbar, outside the work area.
                             PlacementCase{"MiddleOfScreen", kBottomPanel, {400, 700}, {384, 522}},
                             PlacementCase{"BottomTaskbar", kBottomPanel, {400, 750}, {384, 572}},
                             PlacementCase{"JustFitsBelowATopPanel", kTopPanel, {400, 208}, {384, 30}},
                             // Its top would cross the top of the work area or screen: below.
                             PlacementCase{"TrayAtTheTopEdge", kTopPanel, {300, 15}, {284, 30}},
                             PlacementCase{"OnePixelTooHigh", kTopPanel, {400, 207}, {384, 222}},
                             PlacementCase{"NearTheTopOfTheScreen", kNoPanel, {300, 40}, {284, 55}},
                             // It would leave the monitor at a side: shifted inside.
                             PlacementCase{"AtTheTopLeftCorner", kNoPanel, {3, 0}, {0, 15}},
                             PlacementCase{"LeftEndOfABottomPanel", kBottomPanel, {5, 750}, {0, 572}},
                             PlacementCase{"RightEndOfABottomPanel", kBottomPanel, {1020, 750}, {998, 572}},
                             PlacementCase{"MonitorLeftOfThePrimary", kLeftMonitor, {-1500, 1060}, {-1516, 882}},
                             PlacementCase{"LeftEdgeOfTheLeftMonitor", kLeftMonitor, {-1915, 1060}, {-1920, 882}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TrayTracking, RefusedForegroundStillShowsTheWindow) {
    StartAndSettle();
    sim.refuseForeground = true;
    sim.At(kSettled, [&] { sim.HoverTray({400, 700}); });
    RunUntil(kSettled + 10);
    EXPECT_TRUE(LevelWindowShown());
    EXPECT_TRUE(Hovering);
}

TEST_F(TrayTracking, MoveWhileShownChangesNothingAndTheRadiusCountsFromWhereTheWindowAppeared) {
    const Point p{400, 700};
    StartAndSettle();
    sim.At(kSettled, [&] { sim.HoverTray(p); });
    RunUntil(kSettled + 10);
    const std::size_t mark = sim.effects.size();

    // 12 pixels on, then 18 from where the window appeared: each step is
    // inside the radius, the sum is not.
    sim.At(kSettled + 20, [&] { sim.HoverTray({p.x + 12, p.y}); });
    sim.At(kSettled + 40, [&] { sim.HoverTray({p.x + 18, p.y}); });
    RunUntil(kSettled + 50);
    EXPECT_TRUE(EffectsFrom(mark).empty());  // not moved, not shown again, no foreground call
    EXPECT_EQ(LevelWindowBounds().left, PlacedAt(p).left);
    EXPECT_EQ(HoverPoint.x, p.x);

    RunUntil(kSettled + 80);  // the tick measures 18 from the first point
    EXPECT_FALSE(LevelWindowShown());
    EXPECT_FALSE(Hovering);
    EXPECT_FALSE(ComponentTimerPending());

    // The next pointer move over the icon shows it again at the new place.
    sim.At(kSettled + 100, [&] { sim.HoverTray({p.x + 18, p.y}); });
    RunUntil(kSettled + 110);
    EXPECT_TRUE(LevelWindowShown());
    EXPECT_EQ(LevelWindowBounds().left, PlacedAt({p.x + 18, p.y}).left);
}

struct RadiusCase {
    const char* name;
    Point from, to;
    bool keeps;
};
void PrintTo(const RadiusCase& c, std::ostream* os) { *os << c.name; }

// ------------------------------------------------------------ hover radius

class TrayHoverRadius : public TrayTracking, public ::testing::WithParamInterface<RadiusCase> {};

TEST_P(TrayHoverRadius, TheTickAfterTheMoveKeepsOrHidesTheWindow) {
    const RadiusCase& c = GetParam();
    StartAndSettle();
    sim.At(kSettled, [&] { sim.HoverTray(c.from); });
    sim.At(kSettled + 40, [&] { sim.MovePointer(c.to); });
    RunUntil(kSettled + 80);  // the first tick after the hover

    EXPECT_EQ(LevelWindowShown(), c.keeps);
    EXPECT_EQ(Hovering, c.keeps);
    EXPECT_EQ(ComponentTimerPending(), c.keeps);
    EXPECT_TRUE(sim.volumeWrites.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tray, TrayHoverRadius,
    ::testing::Values(RadiusCase{"Keeps_10_14_Is296", {400, 700}, {410, 714}, true},
                      RadiusCase{"Keeps_Minus10_Minus14", {400, 700}, {390, 686}, true},
                      RadiusCase{"Keeps_0_17_Is289", {400, 700}, {400, 717}, true},
                      RadiusCase{"Hides_17_4_Is305", {400, 700}, {417, 704}, false},
                      RadiusCase{"Hides_Minus17_4", {400, 700}, {383, 704}, false},
                      RadiusCase{"Hides_0_18_Is324", {400, 700}, {400, 718}, false},
                      // Squares that a 32-bit sum would wrap to a negative number.
                      RadiusCase{"Hides_AcrossTheWholeVirtualScreen", {-32768, -32768}, {32767, 32767}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// ------------------------------------------------------------- hold radius

class TrayHoldRadius : public TrayTracking, public ::testing::WithParamInterface<RadiusCase> {};

TEST_P(TrayHoldRadius, TheTickAfterTheMoveKeepsOrEndsTheRepetition) {
    const RadiusCase& c = GetParam();
    StartAndSettle(Both(20 * kStep));
    sim.At(kSettled, [&] {
        sim.MovePointer(c.from);
        sim.TrayNotify(plat::kMsgLButtonDown);
    });
    sim.At(kSettled + 100, [&] { sim.MovePointer(c.to); });
    RunUntil(kSettled + 300);  // ticks at +80 (before the move), +160, +240

    std::vector<std::uint32_t> want{Both(21 * kStep)};
    if (c.keeps) want.insert(want.end(), {Both(22 * kStep), Both(23 * kStep)});
    EXPECT_EQ(sim.volumeWrites, want);
    EXPECT_EQ(Holding, c.keeps);
    EXPECT_EQ(ComponentTimerPending(), c.keeps);
}

INSTANTIATE_TEST_SUITE_P(
    Tray, TrayHoldRadius,
    ::testing::Values(RadiusCase{"Keeps_20_0_Is400", {400, 700}, {420, 700}, true},
                      RadiusCase{"Keeps_0_Minus20", {400, 700}, {400, 680}, true},
                      RadiusCase{"Ends_20_1_Is401", {400, 700}, {420, 701}, false},
                      RadiusCase{"Ends_Minus1_Minus20", {400, 700}, {399, 680}, false},
                      RadiusCase{"Ends_AcrossTheWholeVirtualScreen", {-32768, -32768}, {32767, 32767}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// ------------------------------------------------------------------ buttons

struct ButtonCase {
    const char* name;
    std::uint32_t down, up;
    int direction;  // +1 steps up, -1 down, 0 no step
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }

class TrayHoldButton : public TrayTracking, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(TrayHoldButton, EveryTickStepsByTheButtonUntilTheRelease) {
    const ButtonCase& c = GetParam();
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    sim.MovePointer({400, 700});
    sim.At(kSettled, [&] { sim.TrayNotify(c.down); });
    bool tickingBeforeRelease = false;
    sim.At(kSettled + 245, [&] {
        tickingBeforeRelease = ComponentTimerPending();
        sim.TrayNotify(c.up);
    });
    RunUntil(kSettled + 600);

    std::vector<std::uint32_t> want;
    if (c.direction != 0)
        for (int k = 1; k <= 3; ++k) want.push_back(Both(static_cast<std::uint32_t>(start + c.direction * k * kStep)));
    EXPECT_EQ(sim.volumeWrites, want);  // ticks at +80, +160, +240; none after the release
    EXPECT_TRUE(tickingBeforeRelease);
    EXPECT_FALSE(Holding);
    EXPECT_FALSE(ComponentTimerPending());
    EXPECT_TRUE(sim.Menus().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tray, TrayHoldButton,
    ::testing::Values(ButtonCase{"LeftStepsUp", plat::kMsgLButtonDown, plat::kMsgLButtonUp, +1},
                      ButtonCase{"RightStepsDown", plat::kMsgRButtonDown, plat::kMsgRButtonUp, -1},
                      ButtonCase{"MiddleTicksWithoutStepping", plat::kMsgMButtonDown, plat::kMsgMButtonUp, 0},
                      ButtonCase{"RightDoubleClickStepsDown", plat::kMsgRButtonDblClk, plat::kMsgRButtonUp, -1},
                      ButtonCase{"MiddleDoubleClickTicksWithoutStepping", plat::kMsgMButtonDblClk, plat::kMsgMButtonUp,
                                 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TrayTracking, PressAndReleaseBetweenTwoTicksMakeNoStep) {
    StartAndSettle();
    sim.At(kSettled, [&] { sim.HoverTray({400, 700}); });  // ticks at +80, +160, ...
    Click(kSettled + 90);
    sim.At(kSettled + 200, [&] { sim.MovePointer({400, 800}); });  // away: the tick at +240 ends it
    RunUntil(kSettled + 600);
    EXPECT_TRUE(sim.volumeWrites.empty());
    EXPECT_FALSE(ComponentTimerPending());
}

TEST_F(TrayTracking, APressWhileTheTimerRunsStepsAtTheRunningTick) {
    // Enabling the running timer does not restart its interval: the first
    // step comes at the hover's next tick, not a full interval after the press.
    StartAndSettle();
    sim.At(kSettled, [&] { sim.HoverTray({400, 700}); });  // ticks at +80, +160, +240
    sim.At(kSettled + 150, [&] { sim.TrayNotify(plat::kMsgLButtonDown); });
    std::size_t atFirstTick = 0, atSecondTick = 0;
    sim.At(kSettled + 165, [&] { atFirstTick = sim.volumeWrites.size(); });
    sim.At(kSettled + 245, [&] { atSecondTick = sim.volumeWrites.size(); });
    RunUntil(kSettled + 250);
    EXPECT_EQ(atFirstTick, 1u);
    EXPECT_EQ(atSecondTick, 2u);
}

struct SecondButtonCase {
    const char* name;
    std::uint32_t release;
};
void PrintTo(const SecondButtonCase& c, std::ostream* os) { *os << c.name; }

class TraySecondButton : public TrayTracking, public ::testing::WithParamInterface<SecondButtonCase> {};

TEST_P(TraySecondButton, ReplacesPointAndButtonAndEitherReleaseEndsIt) {
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    sim.MovePointer({400, 700});
    sim.At(kSettled, [&] { sim.TrayNotify(plat::kMsgLButtonDown); });  // tick +80 steps up
    sim.At(kSettled + 100, [&] {
        sim.MovePointer({415, 700});
        sim.TrayNotify(plat::kMsgRButtonDown);
    });
    // 30 from the first press, 15 from the second: only the new anchor keeps it.
    sim.At(kSettled + 200, [&] { sim.MovePointer({430, 700}); });
    sim.At(kSettled + 250, [&] { sim.TrayNotify(GetParam().release); });
    RunUntil(kSettled + 600);

    EXPECT_EQ(sim.volumeWrites, (std::vector<std::uint32_t>{Both(start + kStep), Both(start), Both(start - kStep)}));
    EXPECT_EQ(HoldPoint.x, 415);
    EXPECT_EQ(HoldButton, ui::mbRight);
    EXPECT_FALSE(Holding);
    EXPECT_FALSE(ComponentTimerPending());
}

INSTANTIATE_TEST_SUITE_P(Tray, TraySecondButton,
                         ::testing::Values(SecondButtonCase{"TheFirstButton", plat::kMsgLButtonUp},
                                           SecondButtonCase{"TheSecondButton", plat::kMsgRButtonUp}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(TrayTracking, LeavingTheHoverRadiusInsideTheHoldRadiusHidesTheWindowAndKeepsStepping) {
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    sim.At(kSettled, [&] { sim.HoverTray({400, 700}); });
    sim.At(kSettled + 10, [&] { sim.TrayNotify(plat::kMsgLButtonDown); });
    sim.At(kSettled + 100, [&] { sim.MovePointer({418, 700}); });  // 324: out of 300, inside 400
    RunUntil(kSettled + 170);                                      // ticks at +80 and +160

    EXPECT_FALSE(LevelWindowShown());
    EXPECT_FALSE(Hovering);
    EXPECT_TRUE(Holding);
    RunUntil(kSettled + 250);
    EXPECT_EQ(sim.volumeWrites,
              (std::vector<std::uint32_t>{Both(start + kStep), Both(start + 2 * kStep), Both(start + 3 * kStep)}));
    EXPECT_TRUE(ComponentTimerPending());

    // Still held: a pointer move over the icon shows the window again there.
    sim.At(kSettled + 260, [&] { sim.HoverTray({418, 700}); });
    RunUntil(kSettled + 270);
    EXPECT_TRUE(LevelWindowShown());
    EXPECT_EQ(LevelWindowBounds().left, 418 - 16);
}

}  // namespace
}  // namespace wendrel::testing
