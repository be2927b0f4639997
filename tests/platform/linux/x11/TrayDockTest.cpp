// Docking the icon: the request goes to the tray's owner with a fresh
// window each time, the old one destroyed first; the window handed back to
// the root is hidden, one destroyed elsewhere is forgotten; and the root's
// and the owner's messages tell of a new owner or the owner gone.  On a
// fake X server that records what it is asked.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/x11/TrayDock.h"

namespace wendrel::plat::x11 {
namespace {

constexpr Window kRoot = 0x100, kTray = 0x200, kOtherTray = 0x300;
constexpr Atom kManager = 7, kOurSelection = 11, kOtherSelection = 12;

class FakeServer final : public DockServer {
public:
    std::vector<std::string> asked;
    Window nextIcon = 0x1001;

    Window SelectionOwner() override { return kTray; }
    TrayOwnerKind OwnerKind(Window) override { return TrayOwnerKind::Tray; }
    bool IsVerticalTray(Window) override { return false; }
    void FollowOwner(Window owner) override { Ask("follow", owner); }
    Window MakeIconWindow(Window owner, const SlotHints& hints) override {
        Ask("make " + std::to_string(hints.width) + "x" + std::to_string(hints.height) + " for " + Name(owner) + ":",
            nextIcon);
        return nextIcon++;
    }
    void AskSlot(Window icon, const SlotHints&) override { Ask("ask slot", icon); }
    void RequestDock(Window owner, Window icon) override { Ask("dock " + Name(icon) + " with", owner); }
    void HideIconWindow(Window icon) override { Ask("hide", icon); }
    void DestroyIconWindow(Window icon) override { Ask("destroy", icon); }

    static std::string Name(Window w) {
        char text[24];
        std::snprintf(text, sizeof text, "%#lx", w);
        return text;
    }

private:
    void Ask(const std::string& what, Window w) { asked.push_back(what + " " + Name(w)); }
};

TrayDock::Names OurNames() { return {kRoot, kManager, kOurSelection}; }

XEvent ManagerMessage(Atom selection, Window owner) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = kRoot;
    ev.xclient.message_type = kManager;
    ev.xclient.format = 32;
    ev.xclient.data.l[1] = static_cast<long>(selection);
    ev.xclient.data.l[2] = static_cast<long>(owner);
    return ev;
}

XEvent Destroyed(Window w) {
    XEvent ev{};
    ev.xdestroywindow.type = DestroyNotify;
    ev.xdestroywindow.event = w;
    ev.xdestroywindow.window = w;
    return ev;
}

TEST(TrayDockTest, AskingTheOwnerToEmbedAFreshWindowEachTime) {
    FakeServer server;
    {
        TrayDock dock(server, OurNames());
        ASSERT_TRUE(dock.Dock(kTray, SlotHints{}));
        EXPECT_EQ(dock.IconWindow(), 0x1001u);
        EXPECT_EQ(dock.Manager(), kTray);
        // Again, with the tray's new owner: the old window goes before the
        // new one is made.
        ASSERT_TRUE(dock.Dock(kOtherTray, SlotHints{46, 16}));
        EXPECT_EQ(dock.IconWindow(), 0x1002u);
        EXPECT_EQ(dock.Manager(), kOtherTray);
    }
    const std::vector<std::string> expected{
        "follow 0x200", "make 16x16 for 0x200: 0x1001", "dock 0x1001 with 0x200",  // the first tray
        // The window is made for the owner it docks with, in the visual
        // that owner offers now.
        "destroy 0x1001", "follow 0x300", "make 46x16 for 0x300: 0x1002", "dock 0x1002 with 0x300",
        "destroy 0x1002",  // with the dock
    };
    EXPECT_EQ(server.asked, expected);
}

TEST(TrayDockTest, NoOwnerNoWindow) {
    FakeServer server;
    TrayDock dock(server, OurNames());
    ASSERT_TRUE(dock.Dock(kTray, SlotHints{}));
    server.asked.clear();
    EXPECT_FALSE(dock.Dock(0, SlotHints{}));
    EXPECT_EQ(dock.IconWindow(), 0u);
    EXPECT_EQ(dock.Manager(), 0u);
    EXPECT_EQ(server.asked, std::vector<std::string>{"destroy 0x1001"});
}

TEST(TrayDockTest, UndockingDestroysTheWindowOnce) {
    FakeServer server;
    TrayDock dock(server, OurNames());
    dock.Dock(kTray, SlotHints{});
    server.asked.clear();
    dock.Undock();
    dock.Undock();
    EXPECT_EQ(dock.IconWindow(), 0u);
    EXPECT_EQ(server.asked, std::vector<std::string>{"destroy 0x1001"});
}

TEST(TrayDockTest, AWindowGoneWithItsHostIsForgottenNotDestroyedAgain) {
    FakeServer server;
    TrayDock dock(server, OurNames());
    dock.Dock(kTray, SlotHints{});
    server.asked.clear();
    dock.OnIconDestroyed();
    EXPECT_EQ(dock.IconWindow(), 0u);
    dock.Undock();
    EXPECT_TRUE(server.asked.empty());
}

TEST(TrayDockTest, AWindowHandedBackToTheRootIsHidden) {
    FakeServer server;
    TrayDock dock(server, OurNames());
    dock.Dock(kTray, SlotHints{});
    server.asked.clear();
    dock.OnIconReparented(0x4242);  // the tray's own frame
    EXPECT_TRUE(server.asked.empty());
    dock.OnIconReparented(kRoot);
    EXPECT_EQ(server.asked, std::vector<std::string>{"hide 0x1001"});
}

TEST(TrayDockTest, TheRootAndTheOwnerTellOfANewOwnerOrTheOwnerGone) {
    using News = TrayDock::ManagerNews;
    FakeServer server;
    TrayDock dock(server, OurNames());
    dock.Dock(kTray, SlotHints{});

    EXPECT_EQ(dock.OnManagerEvent(ManagerMessage(kOtherSelection, kOtherTray)), News::Nothing) << "another screen";
    EXPECT_EQ(dock.Manager(), kTray);
    XEvent notManager = ManagerMessage(kOurSelection, kOtherTray);
    notManager.xclient.message_type = kManager + 1;
    EXPECT_EQ(dock.OnManagerEvent(notManager), News::Nothing);
    EXPECT_EQ(dock.OnManagerEvent(Destroyed(0x4242)), News::Nothing) << "another window";

    EXPECT_EQ(dock.OnManagerEvent(Destroyed(kTray)), News::OwnerGone);
    EXPECT_EQ(dock.Manager(), 0u);
    EXPECT_EQ(dock.OnManagerEvent(Destroyed(kTray)), News::Nothing) << "told once";

    EXPECT_EQ(dock.OnManagerEvent(ManagerMessage(kOurSelection, kOtherTray)), News::NewOwner);
    EXPECT_EQ(dock.Manager(), kOtherTray);
    // The icon is not docked again by the news alone: the layer adds it anew.
    EXPECT_EQ(dock.IconWindow(), 0x1001u);
}

}  // namespace
}  // namespace wendrel::plat::x11
