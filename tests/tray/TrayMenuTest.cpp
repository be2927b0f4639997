// The tray menu and its commands, run as the whole program on virtual time.
// The menu and the About box are modal loops of the platform: the script
// acts inside them through sim.At.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "app/Identity.h"
#include "support/TrayScenario.h"

namespace wendrel::testing {
namespace {

using plat::Point;

constexpr Point kIcon{400, 700};

class TrayMenu : public TrayScenario {
protected:
    // Hovers the icon, then double-clicks it at t: the menu is open from
    // t + 20 on, and the double-click's last mouse-up has come and gone.
    void HoverAndOpenMenu(std::uint64_t t) {
        sim.At(kSettled, [this] { sim.HoverTray(kIcon); });
        DoubleClick(t);
    }
    // The release a tray host may still report once the menu has closed; it
    // must find nothing to end.
    void ReleaseAfterMenu(std::uint64_t t) {
        sim.At(t, [this] { sim.TrayNotify(plat::kMsgLButtonUp); });
    }
    static bool Has(const std::vector<std::string>& effects, const std::string& what) {
        return std::find(effects.begin(), effects.end(), what) != effects.end();
    }
};

TEST_F(TrayMenu, LeftDoubleClickOpensTheMenuAtTheCursorAndLeavesTheVolumeAloneOnceItCloses) {
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    HoverAndOpenMenu(kSettled + 100);  // down +100, up +105: between two ticks
    bool shownWhileOpen = false;
    int openMenus = 0;
    std::size_t writesWhileOpen = 99;
    sim.At(kSettled + 200, [&] {
        shownWhileOpen = LevelWindowShown();
        openMenus = sim.OpenMenus();
        writesWhileOpen = sim.volumeWrites.size();
        sim.MovePointer({kIcon.x + 3, kIcon.y});
    });
    sim.At(kSettled + 210, [&] { sim.DismissMenu(); });
    RunUntil(kSettled + 215);

    EXPECT_EQ(openMenus, 1);
    EXPECT_TRUE(shownWhileOpen);  // the menu leaves the level window alone
    EXPECT_EQ(writesWhileOpen, 0u);
    ASSERT_EQ(sim.Menus().size(), 1u);
    const sim::SimMenu& menu = sim.Menus()[0];
    EXPECT_EQ(menu.at.x, kIcon.x);
    EXPECT_EQ(menu.at.y, kIcon.y);
    std::vector<std::string> captions;
    for (const auto& e : menu.entries) captions.push_back(e.caption);
    EXPECT_EQ(captions, (std::vector<std::string>{"About", "Help", "-", "Exit"}));
    EXPECT_EQ(menu.entries[2].command, 0u);  // the separator cannot be chosen

    // The mouse-down raised after the double-click's handler returned is no
    // press of the user's (its release was used inside the menu): it starts
    // no hold, and the pointer resting on the icon moves nothing.
    EXPECT_EQ(sim.OpenMenus(), 0);
    EXPECT_FALSE(Holding);
    RunUntil(kSettled + 2000);
    EXPECT_TRUE(sim.volumeWrites.empty());
    EXPECT_EQ(sim.deviceVolume, Both(start));
}

// Right and middle double-clicks raise a plain press after their own, and
// hold as any press does.
TEST_F(TrayMenu, RightDoubleClickStillHolds) {
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    sim.At(kSettled, [this] { sim.HoverTray(kIcon); });
    sim.At(kSettled + 100, [this] { sim.TrayNotify(plat::kMsgRButtonDown); });
    sim.At(kSettled + 105, [this] { sim.TrayNotify(plat::kMsgRButtonUp); });
    sim.At(kSettled + 110, [this] { sim.TrayNotify(plat::kMsgRButtonDblClk); });
    sim.At(kSettled + 330, [this] { sim.TrayNotify(plat::kMsgRButtonUp); });
    RunUntil(kSettled + 600);
    EXPECT_TRUE(sim.Menus().empty());
    EXPECT_FALSE(sim.volumeWrites.empty());
    EXPECT_EQ(sim.deviceVolume, Both(start - static_cast<std::uint32_t>(sim.volumeWrites.size()) * kStep));
}

struct NoMenuCase {
    const char* name;
    std::vector<std::uint32_t> notifications;
};
void PrintTo(const NoMenuCase& c, std::ostream* os) { *os << c.name; }

class TrayNoMenu : public TrayMenu, public ::testing::WithParamInterface<NoMenuCase> {};

TEST_P(TrayNoMenu, OpensNothing) {
    StartAndSettle();
    sim.At(kSettled, [&] { sim.HoverTray(kIcon); });
    std::uint64_t t = kSettled + 10;
    for (std::uint32_t n : GetParam().notifications) sim.At(t += 5, [this, n] { sim.TrayNotify(n); });
    RunUntil(kSettled + 500);
    EXPECT_TRUE(sim.Menus().empty());
    EXPECT_TRUE(sim.MessageBoxes().empty());
}

using namespace plat;
INSTANTIATE_TEST_SUITE_P(
    Tray, TrayNoMenu,
    ::testing::Values(
        NoMenuCase{"LeftClick", {kMsgLButtonDown, kMsgLButtonUp}},
        NoMenuCase{"RightClick", {kMsgRButtonDown, kMsgRButtonUp}},
        NoMenuCase{"RightDoubleClick", {kMsgRButtonDown, kMsgRButtonUp, kMsgRButtonDblClk, kMsgRButtonUp}},
        NoMenuCase{"MiddleDoubleClick", {kMsgMButtonDown, kMsgMButtonUp, kMsgMButtonDblClk, kMsgMButtonUp}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(TrayMenu, AboutShowsTheInformationBoxOwnedByTheLevelWindow) {
    StartAndSettle();
    HoverAndOpenMenu(kSettled + 100);
    sim.At(kSettled + 200, [&] { sim.ChooseMenuItem("About"); });
    bool shownWhileOpen = true;
    int tagWhileOpen = 0;
    sim.At(kSettled + 300, [&] {
        shownWhileOpen = LevelWindowShown();
        tagWhileOpen = WendrelForm->About1->Tag;
        sim.CloseMessageBox();
    });
    ReleaseAfterMenu(kSettled + 310);
    RunUntil(kSettled + 400);

    ASSERT_EQ(sim.MessageBoxes().size(), 1u);
    const sim::SimMessageBox& box = sim.MessageBoxes()[0];
    EXPECT_EQ(box.owner, Form());
    EXPECT_EQ(box.caption, "About");
    EXPECT_EQ(box.flags, static_cast<std::uint32_t>(plat::kMbIconInformation));  // one OK button
    // Lines joined by a lone carriage return: name and version, the holder,
    // an empty line, the e-mail line, the web line.
    EXPECT_EQ(box.text,
              std::string("Wendrel 1.1\r") + kCopyrightLine + "\r\rEmail: " + kContactAddress + "\r" + kWebAddress);
    EXPECT_EQ(box.text.find('\n'), std::string::npos);
    // The same addresses as the skin's hint.
    EXPECT_NE(WendrelForm->Image1->Hint.find(kContactAddress), std::string::npos);
    EXPECT_NE(WendrelForm->Image1->Hint.find(kWebAddress), std::string::npos);

    EXPECT_FALSE(shownWhileOpen);
    EXPECT_EQ(tagWhileOpen, 1);
    EXPECT_EQ(WendrelForm->About1->Tag, 0);
}

TEST_F(TrayMenu, AboutWhileAnAboutBoxIsOpenDoesNothingAtAllAndWorksAgainOnceItIsClosed) {
    StartAndSettle();
    HoverAndOpenMenu(kSettled + 100);
    sim.At(kSettled + 200, [&] { sim.ChooseMenuItem("About"); });  // hides the window, box opens
    // Inside the box's loop: hover shows the window again, a second menu
    // opens from a double-click, and About is chosen there.
    sim.At(kSettled + 300, [&] { sim.HoverTray(kIcon); });
    DoubleClick(kSettled + 400);
    std::size_t mark = 0;
    sim.At(kSettled + 500, [&] {
        mark = sim.effects.size();
        sim.ChooseMenuItem("About");
    });
    std::vector<std::string> afterSecondAbout;
    bool shown = false;
    int boxes = 0;
    sim.At(kSettled + 505, [&] {
        afterSecondAbout = EffectsFrom(mark);
        shown = LevelWindowShown();
        boxes = sim.OpenMessageBoxes();
    });
    ReleaseAfterMenu(kSettled + 510);
    sim.At(kSettled + 600, [&] { sim.CloseMessageBox(); });
    ReleaseAfterMenu(kSettled + 610);
    RunUntil(kSettled + 700);

    EXPECT_EQ(afterSecondAbout, (std::vector<std::string>{"menu closed"}));
    EXPECT_TRUE(shown);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(sim.MessageBoxes().size(), 1u);
    EXPECT_EQ(sim.OpenMessageBoxes(), 0);

    DoubleClick(kSettled + 800);
    sim.At(kSettled + 900, [&] { sim.ChooseMenuItem("About"); });
    sim.At(kSettled + 1000, [&] { sim.CloseMessageBox(); });
    ReleaseAfterMenu(kSettled + 1010);
    RunUntil(kSettled + 1100);
    EXPECT_EQ(sim.MessageBoxes().size(), 2u);
}

TEST_F(TrayMenu, HelpOpensTheFileBesideTheExecutableEachTimeItIsChosen) {
    sim.executableDir = "/srv/wendrel-test/bin/";
    StartAndSettle();
    HoverAndOpenMenu(kSettled + 100);
    sim.At(kSettled + 200, [&] { sim.ChooseMenuItem("Help"); });
    ReleaseAfterMenu(kSettled + 210);
    DoubleClick(kSettled + 300);
    sim.At(kSettled + 400, [&] { sim.ChooseMenuItem("Help"); });
    ReleaseAfterMenu(kSettled + 410);
    RunUntil(kSettled + 500);

    const std::pair<std::string, std::string> open{"open", "/srv/wendrel-test/bin/WRHelp.chm"};
    EXPECT_EQ(sim.shellOpens, (std::vector<std::pair<std::string, std::string>>{open, open}));
    EXPECT_FALSE(LevelWindowShown());
}

TEST_F(TrayMenu, AHelpFileThatCannotBeOpenedDrawsNoMessage) {
    sim.refuseShellOpen = true;
    StartAndSettle();
    HoverAndOpenMenu(kSettled + 100);
    sim.At(kSettled + 200, [&] { sim.ChooseMenuItem("Help"); });
    ReleaseAfterMenu(kSettled + 210);
    RunUntil(kSettled + 500);
    EXPECT_EQ(sim.shellOpens.size(), 1u);
    EXPECT_TRUE(sim.MessageBoxes().empty());
    EXPECT_FALSE(ui::Application->Terminated());
}

TEST_F(TrayMenu, ExitWithTheWindowVisibleReleasesTheHotKeysEndsTheRunAndRemovesTheIcon) {
    StartAndSettle();
    HoverAndOpenMenu(kSettled + 100);
    std::size_t mark = 0;
    sim.At(kSettled + 200, [&] {
        mark = sim.effects.size();
        sim.ChooseMenuItem("Exit");
    });
    RunUntil(kSettled + 100'000);

    EXPECT_TRUE(ui::Application->Terminated());
    EXPECT_LT(sim.Now(), kSettled + 100'000u);  // the loop ended before the script ran out
    std::vector<std::string> exit;
    for (const auto& e : EffectsFrom(mark))
        if (e.rfind("hotkey", 0) == 0 || e == "quit" || e.rfind("hide", 0) == 0) exit.push_back(e);
    // Not hidden first: the window is still up when the run ends.
    EXPECT_EQ(exit, (std::vector<std::string>{"hotkey- 0", "hotkey- 1", "quit"}));
    EXPECT_TRUE(LevelWindowShown());
    EXPECT_TRUE(sim.HotKeysOf(AppWindow()).empty());
    EXPECT_TRUE(sim.MessageBoxes().empty());

    EndProgram();
    EXPECT_TRUE(sim.TrayIcons().empty());
    sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
    sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);
    EXPECT_TRUE(sim.volumeWrites.empty());
}

// ------------------------------------------------- hot keys in modal loops

struct ModalCase {
    const char* name;
    bool aboutBox;  // else the menu itself
};
void PrintTo(const ModalCase& c, std::ostream* os) { *os << c.name; }

class TrayModalHotKey : public TrayMenu, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(TrayModalHotKey, AHotKeyWhileItIsOpenHasNoEffect) {
    const std::uint32_t start = 20 * kStep;
    StartAndSettle(Both(start));
    HoverAndOpenMenu(kSettled + 100);
    if (GetParam().aboutBox) sim.At(kSettled + 200, [&] { sim.ChooseMenuItem("About"); });
    int open = 0;
    sim.At(kSettled + 300, [&] {
        open = sim.OpenMenus() + sim.OpenMessageBoxes();
        sim.PressHotKey(plat::kModAlt, plat::kVkAdd);
        sim.PressHotKey(plat::kModAlt, plat::kVkSubtract);
    });
    // Between two ticks, so that the mouse-down raised after the menu makes
    // no step before its release.
    sim.At(kSettled + 370, [&] { GetParam().aboutBox ? sim.CloseMessageBox() : sim.DismissMenu(); });
    ReleaseAfterMenu(kSettled + 375);
    RunUntil(kSettled + 500);
    EXPECT_EQ(open, 1);
    EXPECT_TRUE(sim.volumeWrites.empty());

    // Once the loop has ended, the same key acts.
    sim.At(kSettled + 600, [&] { sim.PressHotKey(plat::kModAlt, plat::kVkAdd); });
    RunUntil(kSettled + 700);
    EXPECT_EQ(sim.volumeWrites, (std::vector<std::uint32_t>{Both(start + kStep)}));
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayModalHotKey,
                         ::testing::Values(ModalCase{"Menu", false}, ModalCase{"AboutBox", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------- dismissal

struct DismissCase {
    const char* name;
    bool hoverFirst;
};
void PrintTo(const DismissCase& c, std::ostream* os) { *os << c.name; }

class TrayDismiss : public TrayMenu, public ::testing::WithParamInterface<DismissCase> {};

TEST_P(TrayDismiss, RunsNoCommandAndKeepsTheWindowsVisibility) {
    StartAndSettle();
    if (GetParam().hoverFirst) sim.At(kSettled, [&] { sim.HoverTray(kIcon); });
    sim.MovePointer(kIcon);
    DoubleClick(kSettled + 100);
    std::size_t mark = 0;
    sim.At(kSettled + 200, [&] {
        mark = sim.effects.size();
        sim.DismissMenu();
    });
    std::vector<std::string> afterDismiss;
    sim.At(kSettled + 205, [&] { afterDismiss = EffectsFrom(mark); });
    ReleaseAfterMenu(kSettled + 210);
    RunUntil(kSettled + 300);

    // The mouse-down raised after the double-click may start the timer;
    // nothing else happens.
    ASSERT_FALSE(afterDismiss.empty());
    EXPECT_EQ(afterDismiss[0], "menu closed");
    for (std::size_t i = 1; i < afterDismiss.size(); ++i) EXPECT_EQ(afterDismiss[i], "timer+ 1");
    EXPECT_EQ(LevelWindowShown(), GetParam().hoverFirst);
    EXPECT_TRUE(sim.MessageBoxes().empty());
    EXPECT_TRUE(sim.shellOpens.empty());
    EXPECT_EQ(sim.HotKeysOf(AppWindow()).size(), 2u);
    EXPECT_FALSE(ui::Application->Terminated());
}

INSTANTIATE_TEST_SUITE_P(Tray, TrayDismiss,
                         ::testing::Values(DismissCase{"WindowShown", true}, DismissCase{"WindowHidden", false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace wendrel::testing
