// The monitor a point is on, from RandR's and Xinerama's lists, and the
// desktop's work area cut to it.
#include "platform/linux/x11/MonitorChoice.h"

#include <gtest/gtest.h>

namespace wendrel::plat::x11 {
namespace {

constexpr Rect kScreen{0, 0, 2048, 768};
constexpr Rect kLeft{0, 0, 1024, 768}, kRight{1024, 0, 2048, 768};

TEST(MonitorChoiceTest, PicksTheMonitorUnderThePointOrTheNearest) {
    const struct {
        const char* what;
        Point p;
        std::vector<Rect> randr, xinerama;
        Rect expected;
    } cases[] = {
        {"RandR's monitor under the point", {1015, 756}, {kLeft, kRight}, {kLeft, kRight}, kLeft},
        {"the first pixel of the right one", {1024, 0}, {kLeft, kRight}, {}, kRight},
        {"outside every monitor: the nearest", {3000, 100}, {kLeft, kRight}, {}, kRight},
        {"in a gap below the smaller one",
         {100, 700},
         {{0, 0, 800, 600}, {800, 0, 2048, 768}},
         {},
         Rect{0, 0, 800, 600}},
        // Xephyr with +xinerama: RandR shows the whole screen as one.
        {"Xinerama reports more heads", {1015, 756}, {kScreen}, {kLeft, kRight}, kLeft},
        {"no RandR monitor holds the point", {1500, 10}, {kLeft}, {kLeft, kRight}, kRight},
        {"neither extension: the screen", {5, 5}, {}, {}, kScreen},
        {"RandR missing: Xinerama's heads", {1500, 10}, {}, {kLeft, kRight}, kRight},
        {"empty monitors are no monitors", {5, 5}, {{0, 0, 0, 0}, {10, 10, 5, 5}}, {}, kScreen},
    };
    for (const auto& c : cases) EXPECT_EQ(ChooseMonitor(c.p, c.randr, c.xinerama, kScreen), c.expected) << c.what;
}

TEST(MonitorChoiceTest, WorkAreaIsTheCurrentDesktopsCutToTheMonitor) {
    // Two desktops; a panel of 32 pixels along the bottom of both monitors.
    const std::vector<long> work{0, 0, 2048, 736, 0, 0, 2048, 700};
    EXPECT_EQ(WorkOn(kRight, DesktopWorkArea(work, {0})), (Rect{1024, 0, 2048, 736}));
    EXPECT_EQ(WorkOn(kLeft, DesktopWorkArea(work, {1})), (Rect{0, 0, 1024, 700}));
    // A desktop number past the list is the first desktop's.
    EXPECT_EQ(WorkOn(kLeft, DesktopWorkArea(work, {7})), (Rect{0, 0, 1024, 736}));
    // None published, too short, or missing the monitor: the whole monitor.
    EXPECT_EQ(WorkOn(kLeft, DesktopWorkArea({}, {})), kLeft);
    EXPECT_EQ(WorkOn(kLeft, DesktopWorkArea({0, 0, 5}, {})), kLeft);
    EXPECT_EQ(WorkOn(kLeft, DesktopWorkArea({1100, 0, 100, 100}, {})), kLeft);
    // Negative origins (monitors left of the screen's origin) and sizes at
    // the top of 32 bits are read without overflow.
    EXPECT_EQ(WorkOn(kLeft, DesktopWorkArea({-100, 0, 0xFFFFFFFFL, 768}, {})), kLeft);
    EXPECT_EQ(WorkOn(kLeft, DesktopWorkArea({0xFFFFFF9CL, 20, 600, 748}, {})), (Rect{0, 20, 500, 768}));
}

}  // namespace
}  // namespace wendrel::plat::x11
