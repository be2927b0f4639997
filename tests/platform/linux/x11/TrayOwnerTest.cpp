// Telling the tray's owner apart: by the names the owner's window or its
// process carry, and, for a window that says nothing of itself, by the
// process the X server says made it.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/linux/x11/TrayOwner.h"

namespace wendrel::plat::x11 {
namespace {

using K = TrayOwnerKind;

TEST(TrayOwner, KnownByTheNamesItsWindowOrProcessCarries) {
    const struct {
        const char* names;
        TrayOwnerKind kind;
    } cases[] = {
        {"xembedsniproxy", K::SniProxy},
        {"trayer\nXembedSNIProxy\n", K::SniProxy},
        {"xembed-sni-proxy", K::SniProxy},
        {"gnome-shell", K::GnomeShell},
        {"Gnome-shell\ngnome-shell\n", K::GnomeShell},  // a WM_CLASS
        {"GNOME Shell", K::GnomeShell},
        {"lxqt-panel", K::LxqtPanel},
        {"panel\nlxqt-panel\nlxqt-panel\n", K::LxqtPanel},
        {"panel\ntrayer\n", K::Tray},
        {"stalonetray", K::Tray},
        {"xfce4-panel", K::Tray},
        {"gnome-panel", K::Tray},  // GNOME Flashback's panel is a real tray
        {"lxpanel", K::Tray},      // LXDE's too
        {"fauxtray", K::Tray},
        {"", K::Tray},
    };
    for (const auto& c : cases) EXPECT_EQ(TrayOwnerKindOfNames(c.names), c.kind) << c.names;
}

TEST(TrayOwner, TheServerIsAskedOnlyForAWindowThatNamesItselfNowhere) {
    // The processes of this machine, as /proc would name them.
    const std::map<long, std::string> processes{
        {42, "xembedsniproxy"}, {43, "trayer"}, {44, "gnome-shell"}, {45, "lxqt-panel"}};
    auto processName = [&](long pid) {
        const auto it = processes.find(pid);
        return it == processes.end() ? std::string() : it->second;
    };
    struct Case {
        const char* what;
        TrayOwnerSelf self;
        long serverPid;  // what the X server says made the window (0: it cannot say)
        TrayOwnerKind kind;
        bool serverAsked;
    };
    const Case cases[] = {
        {"its window's name names the proxy", {"xembedsniproxy\n", 0}, 43, K::SniProxy, false},
        {"its window's class names GNOME Shell", {"gnome-shell\n", 43}, 43, K::GnomeShell, false},
        {"a real tray's names", {"panel\ntrayer\n", 0}, 42, K::Tray, false},
        {"its _NET_WM_PID's process is the proxy", {"", 42}, 43, K::SniProxy, false},
        {"its _NET_WM_PID's process is a real tray", {"", 43}, 42, K::Tray, false},
        {"named, with a process that is a real tray", {"panel\n", 43}, 42, K::Tray, false},
        {"named as nothing known, with lxqt-panel's process", {"panel\n", 45}, 43, K::LxqtPanel, false},
        {"its _NET_WM_PID names a process gone or elsewhere", {"", 99}, 42, K::Tray, false},
        {"a bare window of the proxy's process (KDE Plasma)", {"", 0}, 42, K::SniProxy, true},
        {"a bare window of GNOME Shell's process", {"", 0}, 44, K::GnomeShell, true},
        {"a bare window of lxqt-panel's process", {"", 0}, 45, K::LxqtPanel, true},
        {"a bare window of a real tray's process", {"", 0}, 43, K::Tray, true},
        {"a bare window, and the server cannot say (no libXRes, no extension)", {"", 0}, 0, K::Tray, true},
        {"a bare window of a process we cannot see", {"", 0}, 99, K::Tray, true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const TrayOwnerKind kind = ClassifyTrayOwner(
            c.self,
            [&] {
                asked = true;
                return c.serverPid;
            },
            processName);
        EXPECT_EQ(kind, c.kind) << c.what;
        EXPECT_EQ(asked, c.serverAsked) << c.what;
    }
}

TEST(TrayOwner, AProcessNameIsReadAsTheKernelKeepsItWithoutItsLineEnd) {
    char own[16] = {};
    ASSERT_EQ(prctl(PR_GET_NAME, own), 0);
    EXPECT_EQ(ProcessName(getpid()), own);
    EXPECT_EQ(ProcessName(0), "");
    EXPECT_EQ(ProcessName(-1), "");
    EXPECT_EQ(ProcessName(1L << 30), "");  // above any pid the kernel hands out
}

}  // namespace
}  // namespace wendrel::plat::x11
