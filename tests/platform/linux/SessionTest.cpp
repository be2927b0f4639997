// Which desktops count as Wayland sessions, where the hot keys reach only
// the program's own X windows.
#include "platform/linux/Session.h"

#include <gtest/gtest.h>

namespace wendrel::plat::lnx {
namespace {

TEST(SessionTest, WaylandSessionFromTheEnvironment) {
    struct Case {
        const char* waylandDisplay;
        const char* sessionType;
        bool wayland;
    };
    for (const Case c :
         {Case{nullptr, nullptr, false}, Case{"", "", false}, Case{nullptr, "x11", false}, Case{"", "tty", false},
          Case{"wayland-0", nullptr, true}, Case{"wayland-1", "x11", true}, Case{nullptr, "wayland", true},
          Case{"", "wayland", true}, Case{nullptr, "Wayland-ish", false}}) {
        EXPECT_EQ(IsWaylandSession(c.waylandDisplay, c.sessionType), c.wayland)
            << (c.waylandDisplay ? c.waylandDisplay : "(unset)") << " / "
            << (c.sessionType ? c.sessionType : "(unset)");
    }
}

}  // namespace
}  // namespace wendrel::plat::lnx
