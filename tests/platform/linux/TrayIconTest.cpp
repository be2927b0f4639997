// Where a status-notifier host's icon is taken to be when nothing better is
// known (a Wayland session, before a host gave a point): at the end of the
// panel, which is the widest strip the work area leaves.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include "platform/linux/TrayIcon.h"

namespace wendrel::plat::lnx {
namespace {

TEST(PanelCornerTest, TheEndOfTheWidestStripTheWorkAreaLeaves) {
    const Rect screen{0, 0, 1024, 768};
    const struct {
        const char* desktop;
        Rect work;
        Point corner;
    } cases[] = {
        {"bottom panel", {0, 0, 1024, 740}, {1023, 767}},
        {"top panel", {0, 28, 1024, 768}, {1023, 0}},
        {"left panel", {48, 0, 1024, 768}, {0, 767}},
        {"right panel", {0, 0, 980, 768}, {1023, 767}},
        {"no panel reserves space", {0, 0, 1024, 768}, {1023, 0}},
        // With two panels the wider one holds the tray; a tie goes to the bottom.
        {"top bar and a wider bottom dock", {0, 24, 1024, 700}, {1023, 767}},
        {"wider top bar and a bottom dock", {0, 60, 1024, 740}, {1023, 0}},
        {"top and bottom alike", {0, 30, 1024, 738}, {1023, 767}},
        {"a left dock wider than the top bar", {64, 24, 1024, 768}, {0, 767}},
    };
    for (const auto& c : cases) EXPECT_EQ(PanelCorner(MonitorArea{screen, c.work}), c.corner) << c.desktop;
}

TEST(PanelCornerTest, AMonitorAwayFromTheOriginKeepsItsOwnCorners) {
    const Rect monitor{1920, 200, 3200, 1224};
    EXPECT_EQ(PanelCorner(MonitorArea{monitor, {1920, 200, 3200, 1184}}), (Point{3199, 1223}));
    EXPECT_EQ(PanelCorner(MonitorArea{monitor, monitor}), (Point{3199, 200}));
}

}  // namespace
}  // namespace wendrel::plat::lnx
