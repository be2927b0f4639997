// Telling a status-notifier proxy from a real XEmbed tray: by the names the
// owner's window or its process carry, and, for a window that says nothing
// of itself, by the process the X server says made it.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/linux/x11/TrayOwner.h"

namespace wendrel::plat::x11 {
namespace {

TEST(ProxyTray, KnownByTheNamesItsWindowOrProcessCarries) {
    EXPECT_TRUE(IsStatusNotifierProxyName("xembedsniproxy"));
    EXPECT_TRUE(IsStatusNotifierProxyName("trayer\nXembedSNIProxy\n"));
    EXPECT_TRUE(IsStatusNotifierProxyName("xembed-sni-proxy"));
    EXPECT_FALSE(IsStatusNotifierProxyName("panel\ntrayer\n"));
    EXPECT_FALSE(IsStatusNotifierProxyName("stalonetray"));
    EXPECT_FALSE(IsStatusNotifierProxyName("fauxtray"));
    EXPECT_FALSE(IsStatusNotifierProxyName(""));
}

TEST(ProxyTray, TheServerIsAskedOnlyForAWindowThatNamesItselfNowhere) {
    // The processes of this machine, as /proc would name them.
    const std::map<long, std::string> processes{{42, "xembedsniproxy"}, {43, "trayer"}};
    auto processName = [&](long pid) {
        const auto it = processes.find(pid);
        return it == processes.end() ? std::string() : it->second;
    };
    struct Case {
        const char* what;
        TrayOwnerSelf self;
        long serverPid;  // what the X server says made the window (0: it cannot say)
        bool proxy, serverAsked;
    };
    const Case cases[] = {
        {"its window's name names the proxy", {"xembedsniproxy\n", 0}, 43, true, false},
        {"a real tray's names", {"panel\ntrayer\n", 0}, 42, false, false},
        {"its _NET_WM_PID's process is the proxy", {"", 42}, 43, true, false},
        {"its _NET_WM_PID's process is a real tray", {"", 43}, 42, false, false},
        {"named, with a process that is a real tray", {"panel\n", 43}, 42, false, false},
        {"its _NET_WM_PID names a process gone or elsewhere", {"", 99}, 42, false, false},
        {"a bare window of the proxy's process (KDE Plasma)", {"", 0}, 42, true, true},
        {"a bare window of a real tray's process", {"", 0}, 43, false, true},
        {"a bare window, and the server cannot say (no libXRes, no extension)", {"", 0}, 0, false, true},
        {"a bare window of a process we cannot see", {"", 0}, 99, false, true},
    };
    for (const Case& c : cases) {
        bool asked = false;
        const bool proxy = IsStatusNotifierProxyOwner(
            c.self,
            [&] {
                asked = true;
                return c.serverPid;
            },
            processName);
        EXPECT_EQ(proxy, c.proxy) << c.what;
        EXPECT_EQ(asked, c.serverAsked) << c.what;
    }
}

TEST(ProxyTray, AProcessNameIsReadAsTheKernelKeepsItWithoutItsLineEnd) {
    char own[16] = {};
    ASSERT_EQ(prctl(PR_GET_NAME, own), 0);
    EXPECT_EQ(ProcessName(getpid()), own);
    EXPECT_EQ(ProcessName(0), "");
    EXPECT_EQ(ProcessName(-1), "");
    EXPECT_EQ(ProcessName(1L << 30), "");  // above any pid the kernel hands out
}

}  // namespace
}  // namespace wendrel::plat::x11
