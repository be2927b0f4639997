// The real start-up on the simulated platform: the order of its effects,
// what is left on screen, the one-shot hide timer and the end of the run.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/ProgramFixture.h"
#include "tray/TrayPicture.h"

namespace wendrel {
namespace {

using Startup = testing::ProgramTest;
using Strings = std::vector<std::string>;

TEST_F(Startup, EffectsComeInTheirOrder) {
    Start(0x40004000);
    RunUntil(1000);
    const Strings expected = {
        "create app",
        "create utility",  // the tray icon's window
        "create utility",  // the 80 ms timer's window
        "timer+ 1",        // the timer starts while the form is read
        "create utility",  // the volume watch's window
        "tray+",           // the icon once the form is loaded
        "volume read",
        "create form",  // asking for the handle in the shape step
        "shape form",     "hotkey+ 0", "hotkey+ 1",
        "show app",  // showing a form shows the application window...
        "hide app",  // ...and the show handler hides it at once
        "show form",
        "timer+ 123456",  // first activation arms the hide timer
        "hide form",      // 50 ms later
        "timer- 123456",
        "timer- 1",  // the first tick finds nothing to track and stops
    };
    EXPECT_EQ(sim.effects, expected);
}

// The loudspeaker with both its waves, whatever the level: the tray icon's
// picture tells the level, the application's names the program.
TEST_F(Startup, TheApplicationsIconIsTheTrayIconsFullPictureAtEverySize) {
    Start();
    const plat::IconImage& icon = sim.ApplicationIcon();
    EXPECT_EQ(icon.resourceName, "MAINICON");
    ASSERT_NE(icon.source, nullptr);
    EXPECT_EQ(icon.source, TrayPicture(TrayLook::TwoWaves));
    EXPECT_NE(WendrelForm->TrayIcon->Icon.Image().source, icon.source);  // at 0 %
}

TEST_F(Startup, AfterTheHideOnlyTheTrayIconRemains) {
    StartAndSettle();
    EXPECT_EQ(sim.TrayIcons().size(), 1u);
    EXPECT_EQ(sim.TrayIcons()[0].tip, "Wendrel: 0 %. Double-click for menu.");
    EXPECT_TRUE(sim.VisibleWindows().empty());
    EXPECT_FALSE(sim.TaskbarButtonVisible());
    EXPECT_TRUE(sim.Timers().empty());  // idle: nothing will wake the program
    const auto keys = sim.HotKeysOf(AppWindow());
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys.at(0), (std::pair<std::uint32_t, std::uint32_t>{plat::kModAlt, plat::kVkSubtract}));
    EXPECT_EQ(keys.at(1), (std::pair<std::uint32_t, std::uint32_t>{plat::kModAlt, plat::kVkAdd}));
    EXPECT_EQ(sim.Window(AppWindow())->title, "Wendrel");
    EXPECT_EQ(ui::Application->HelpFile, "");
}

TEST_F(Startup, StartupShowIsOffScreenAndHidesFiftyMillisecondsAfterActivation) {
    Start();
    RunUntil(49);
    const auto* w = sim.Window(Form());
    ASSERT_TRUE(w->visible);
    EXPECT_EQ(w->bounds, (plat::Rect{-60, 114, -34, 277}));  // wholly left of the screen
    RunUntil(50);
    EXPECT_FALSE(w->visible);
}

TEST_F(Startup, HotKeysActFromTheEndOfTheCreationHandler) {
    Start(0x10001000);
    // Before the message loop has run at all, the keys are registered.
    EXPECT_EQ(sim.HotKeysOf(AppWindow()).size(), 2u);
    sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
    RunUntil(10);
    EXPECT_EQ(CurrentVolume, 0x10001000u + 0x051E051Eu);
}

TEST_F(Startup, BarShowsTheDevicesRightChannelFromTheFirstShowing) {
    Start((30000u << 16) | 1000u);
    EXPECT_EQ(WendrelForm->RLed1->MaxValue(), 65535);
    EXPECT_EQ(WendrelForm->RLed1->Position(), 30000);
    EXPECT_EQ(CurrentVolume, (30000u << 16) | 1000u);
    EXPECT_EQ(VolumeStep, 1310);
    // P = 46, so 15 of 33 segments lit from the bottom: window rows 28 + 4i - 2.
    const auto pixel = [&](std::int32_t i) { return sim.WindowPixel(Form(), {10, 28 + 4 * i - 2}); };
    EXPECT_EQ(pixel(33), 0x00FF00u);
    EXPECT_EQ(pixel(19), 0x00FF00u);
    EXPECT_EQ(pixel(18), 0x007F00u);
}

TEST_F(Startup, ShowingAgainNeverRearmsTheHideTimerNorLeavesATaskbarButton) {
    StartAndSettle();
    const std::size_t mark = sim.effects.size();
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t t = 1000 + 3000 * static_cast<std::uint64_t>(i);
        sim.At(t, [this] { sim.HoverTray({600, 700}); });
        sim.At(t + 1500, [this] { sim.MovePointer({600, 400}); });  // away: hidden at the next tick
        RunUntil(t + 1400);
        EXPECT_TRUE(sim.IsNativeWindowVisible(Form())) << "still up long after 50 ms, show " << i;
        EXPECT_FALSE(sim.TaskbarButtonVisible());
        RunUntil(t + 2000);
        EXPECT_FALSE(sim.IsNativeWindowVisible(Form()));
    }
    const auto later = EffectsFrom(mark);
    EXPECT_EQ(std::count(later.begin(), later.end(), "timer+ 123456"), 0);
    EXPECT_EQ(std::count(later.begin(), later.end(), "show form"), 3);
    EXPECT_FALSE(sim.TaskbarButtonVisible());
}

// Left shown off-screen, the window would keep hover off for the whole run.
TEST_F(Startup, RefusedHideTimerHidesTheWindowAtOnce) {
    sim.refuseTimers = true;
    Start();
    RunUntil(1);
    EXPECT_FALSE(sim.IsNativeWindowVisible(Form()));
    EXPECT_FALSE(sim.TaskbarButtonVisible());
    sim.refuseTimers = false;
    sim.HoverTray({600, 700});
    RunUntil(1100);
    EXPECT_TRUE(sim.IsNativeWindowVisible(Form()));
    EXPECT_EQ(sim.Window(Form())->bounds.left, 600 - 16);
}

TEST_F(Startup, ExitReleasesBothHotKeysThenEndsTheRun) {
    StartAndSettle();
    const std::size_t mark = sim.effects.size();
    WendrelForm->Exit1Click(nullptr);
    RunUntil(2000);
    EXPECT_TRUE(ui::Application->Terminated());
    EXPECT_EQ(EffectsFrom(mark), (Strings{"hotkey- 0", "hotkey- 1", "quit"}));
    EndProgram();
    EXPECT_TRUE(sim.TrayIcons().empty());
    EXPECT_TRUE(sim.HotKeysOf(AppWindow()).empty());
}

TEST_F(Startup, CloseByAnotherRouteEndsTheRunWithoutReleasingTheHotKeys) {
    StartAndSettle();
    sim.RequestClose(Form());
    RunUntil(2000);
    EXPECT_TRUE(ui::Application->Terminated());
    const auto held = sim.HotKeysOf(AppWindow());
    EndProgram();
    EXPECT_EQ(held.size(), 2u);
    EXPECT_TRUE(sim.TrayIcons().empty());  // the icon goes with its component
}

TEST_F(Startup, ActivationRaisesOnActivateOnlyOnTheFirstFocus) {
    int activations = 0;
    Start();
    WendrelForm->OnActivate = [&](ui::TObject*) { ++activations; };
    RunUntil(1000);
    sim.HoverTray({600, 700});  // application brought to the foreground, focus back to the form
    RunUntil(1100);
    EXPECT_TRUE(sim.IsNativeWindowVisible(Form()));
    EXPECT_EQ(sim.Focus(), Form());
    EXPECT_EQ(activations, 1);
}

}  // namespace
}  // namespace wendrel
