// The tray icon's tip: it opens once the pointer has rested 500 ms, once,
// and never after a leave or a press; below and to the right of the
// pointer where that fits, on the pointer's monitor at its scale.  On a fake
// desktop and on virtual time.
// gtest first: the X headers define macros (None, Bool) that its templates use as names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/x11/IconTip.h"

namespace wendrel::plat::x11 {
namespace {

// Two monitors side by side, the right one at 2x; each character of a tip
// is 7 pixels by 20 at 1x.
class FakeDesktop final : public TipDesktop {
public:
    struct Opened {
        Point at;
        std::string text;
        Rect within;
        Scale s;
    };
    Point cursor{500, 300};
    std::vector<Opened> opened;
    int closed = 0;

    static constexpr Rect kLeft{0, 0, 1024, 768}, kRight{1024, 0, 3584, 1440};

    Point Cursor() override { return cursor; }
    MonitorArea MonitorAt(Point p) override {
        if (p.x >= kRight.left) return MonitorArea{kRight, kRight, 192};
        return MonitorArea{kLeft, kLeft, 96};
    }
    Point TextSize(const std::string& text, Scale s) override {
        return {s.Of(7 * static_cast<int>(text.size())), s.Of(20)};
    }
    void Open(Point at, const std::string& text, const Rect& within, Scale s) override {
        opened.push_back({at, text, within, s});
    }
    void Close() override { ++closed; }
};

class IconTipTest : public ::testing::Test {
protected:
    FakeDesktop desktop;
    IconTip tip{desktop};
    void SetUp() override { tip.SetText("Volume 40%"); }
};

TEST_F(IconTipTest, OpensOnceThePointerHasRestedAndOnlyOnce) {
    tip.Arm(1000);
    tip.Arm(1300);  // still over the icon: the rest counts from the entry
    EXPECT_EQ(tip.Deadline(), 1000 + IconTip::kRestMs);
    EXPECT_FALSE(tip.ShowIfDue(1499));
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_TRUE(tip.ShowIfDue(1500));
    ASSERT_EQ(desktop.opened.size(), 1u);
    EXPECT_EQ(desktop.opened[0].text, "Volume 40%");
    EXPECT_EQ(tip.Deadline(), kNoDeadline);
    // Showing, it is not armed again by more entries.
    tip.Arm(2000);
    EXPECT_EQ(tip.Deadline(), kNoDeadline);
    EXPECT_FALSE(tip.ShowIfDue(5000));
    EXPECT_EQ(desktop.opened.size(), 1u);
}

TEST_F(IconTipTest, ALeaveOrAPressBeforeTheDeadlineMeansNoTip) {
    tip.Arm(1000);
    tip.Cancel();
    EXPECT_EQ(tip.Deadline(), kNoDeadline);
    EXPECT_FALSE(tip.ShowIfDue(2000));
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(desktop.closed, 0) << "nothing showed, nothing to close";
    // The next rest counts from the next entry.
    tip.Arm(3000);
    EXPECT_EQ(tip.Deadline(), 3000 + IconTip::kRestMs);
}

TEST_F(IconTipTest, ALeaveClosesTheTipOnceAndTheNextRestOpensItAgain) {
    tip.Arm(1000);
    tip.ShowIfDue(1500);
    tip.SetText("Volume 60%");  // kept for the next showing
    tip.Cancel();
    tip.Cancel();
    EXPECT_EQ(desktop.closed, 1);
    tip.Arm(4000);
    EXPECT_TRUE(tip.ShowIfDue(4500));
    ASSERT_EQ(desktop.opened.size(), 2u);
    EXPECT_EQ(desktop.opened[1].text, "Volume 60%");
}

TEST_F(IconTipTest, NoTextNoTip) {
    tip.SetText("");
    tip.Arm(1000);
    EXPECT_FALSE(tip.ShowIfDue(1500));
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(tip.Deadline(), kNoDeadline);
}

TEST_F(IconTipTest, OpensOnThePointersMonitorAtItsScale) {
    desktop.cursor = {3000, 700};
    tip.Arm(0);
    ASSERT_TRUE(tip.ShowIfDue(500));
    ASSERT_EQ(desktop.opened.size(), 1u);
    const FakeDesktop::Opened& o = desktop.opened[0];
    EXPECT_EQ(o.s, Scale::FromDpi(192));
    EXPECT_EQ(o.within, FakeDesktop::kRight);
    // 12 and 18 pixels from the pointer at 1x, 24 and 36 at 2x.
    EXPECT_EQ(o.at, (Point{3024, 736}));
}

TEST(PlaceTipTest, BelowRightOfThePointerElseLeftOfTheLevelWindowAndUpFromTheBottom) {
    const Rect monitor{0, 0, 1024, 768};
    const Point size{100, 24};
    const struct {
        const char* where;
        Point at;
        Scale s;
        Point place;
    } cases[] = {
        {"mid-screen", {500, 300}, {}, {512, 318}},
        {"just fits on the right", {912, 300}, {}, {924, 318}},
        {"a tray at the right edge", {1000, 300}, {}, {1000 - 16 - 4 - 100, 318}},
        {"a tray at the bottom", {500, 740}, {}, {512, 768 - 24}},
        {"the bottom right corner", {1010, 760}, {}, {1010 - 120, 744}},
        {"mid-screen at 1.5x", {500, 300}, Scale{6}, {518, 327}},
        {"the right edge at 2x", {1000, 300}, Scale{8}, {1000 - 32 - 8 - 100, 336}},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceTip(c.at, size, monitor, c.s), c.place) << c.where;
}

TEST(PlaceTipTest, AMonitorAwayFromTheOriginKeepsItsOwnEdges) {
    const Rect monitor{1024, 200, 2048, 968};
    EXPECT_EQ(PlaceTip({2000, 950}, {100, 24}, monitor, {}), (Point{2000 - 120, 968 - 24}));
    EXPECT_EQ(PlaceTip({1100, 300}, {100, 24}, monitor, {}), (Point{1112, 318}));
}

}  // namespace
}  // namespace wendrel::plat::x11
