// Where the icon goes, for every tray owner, session and state of the
// status-notifier hosts: docked where a tray passes the pointer to its
// icons, an item where a host shows one and no such tray exists, docked in
// any other tray where no host can show it, and nowhere while neither
// exists or the bus has not answered yet.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include <string>

#include "platform/linux/TrayRule.h"

namespace wendrel::plat::lnx {
namespace {

using sni::HostPresence;
using x11::TrayOwnerKind;

constexpr HostPresence kHosts[] = {HostPresence::Asking, HostPresence::NoBus, HostPresence::NoWatcher,
                                   HostPresence::NoHost, HostPresence::Host};

char Letter(TrayChoice c) {
    switch (c) {
    case TrayChoice::Dock: return 'D';
    case TrayChoice::Item: return 'I';
    case TrayChoice::Wait: return 'W';
    }
    return '?';
}

TEST(TrayRule, EachTrayAndSessionByWhatTheBusSays) {
    // One letter for each state of the hosts, in this order: the bus still
    // asked, no bus, no watcher, a watcher with no host, a watcher with a
    // host.  D: docked, I: an item, W: waiting, nothing shown.
    const struct {
        const char* desktop;
        TrayOwnerKind tray;
        bool wayland;
        const char* choices;
    } cases[] = {
        {"no tray (waybar, a desktop starting)", TrayOwnerKind::NoTray, false, "WWWWI"},
        {"no tray, Wayland", TrayOwnerKind::NoTray, true, "WWWWI"},
        {"a tray that passes the pointer (trayer, xfce4-panel)", TrayOwnerKind::Tray, false, "DDDDD"},
        {"that tray on Xwayland, in a Wayland session", TrayOwnerKind::Tray, true, "WDDDI"},
        {"KDE's proxy", TrayOwnerKind::SniProxy, false, "WDDDI"},
        {"KDE's proxy, Wayland", TrayOwnerKind::SniProxy, true, "WDDDI"},
        {"GNOME Shell's tray, X11 session", TrayOwnerKind::GnomeShell, false, "WDDDI"},
        {"GNOME Shell's tray, Wayland session", TrayOwnerKind::GnomeShell, true, "WDDDI"},
        {"lxqt-panel's tray", TrayOwnerKind::LxqtPanel, false, "WDDDI"},
        {"lxqt-panel's tray, Wayland", TrayOwnerKind::LxqtPanel, true, "WDDDI"},
    };
    for (const auto& c : cases) {
        std::string choices;
        for (HostPresence host : kHosts) choices += Letter(ChooseTray({c.tray, c.wayland, host}));
        EXPECT_EQ(choices, c.choices) << c.desktop;
        // The bus is asked exactly where its answer can change the choice.
        EXPECT_EQ(!PassesPointer(c.tray, c.wayland), choices != "DDDDD") << c.desktop;
    }
}

TEST(TrayRule, NothingCanShowTheIconWithNoTrayAndNoWatcher) {
    const struct {
        const char* what;
        TraySituation s;
        bool nothing;
    } cases[] = {
        {"GNOME Shell without its extension", {TrayOwnerKind::NoTray, true, HostPresence::NoWatcher}, true},
        {"no tray and no session bus", {TrayOwnerKind::NoTray, false, HostPresence::NoBus}, true},
        {"no tray, a watcher waiting for its host", {TrayOwnerKind::NoTray, false, HostPresence::NoHost}, false},
        {"no tray, the bus not answered yet", {TrayOwnerKind::NoTray, false, HostPresence::Asking}, false},
        {"no tray, a host", {TrayOwnerKind::NoTray, false, HostPresence::Host}, false},
        {"only a tray that passes on less", {TrayOwnerKind::GnomeShell, false, HostPresence::NoWatcher}, false},
        {"a real tray", {TrayOwnerKind::Tray, false, HostPresence::NoBus}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(NothingCanShow(c.s), c.nothing) << c.what;
}

}  // namespace
}  // namespace wendrel::plat::lnx
