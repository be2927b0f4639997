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

namespace wendrel::plat::x11 {

namespace {

// Reply data as the server sends it, in our own byte order.
struct ReplyData {
    std::vector<std::uint8_t> bytes;
    template <typename T>
    ReplyData& Put(T v) {
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
        return *this;
    }
    // A RandR monitor record and its outputs.
    ReplyData& Monitor(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h, std::uint16_t outputs) {
        Put<std::uint32_t>(0x1234).Put<std::uint8_t>(1).Put<std::uint8_t>(1).Put(outputs);
        Put(x).Put(y).Put(w).Put(h).Put<std::uint32_t>(300).Put<std::uint32_t>(200);
        for (std::uint16_t i = 0; i < outputs; ++i) Put<std::uint32_t>(0x60 + i);
        return *this;
    }
    ReplyData& Head(std::int16_t x, std::int16_t y, std::uint16_t w, std::uint16_t h) {
        return Put(x).Put(y).Put(w).Put(h);
    }
};

}  // namespace

TEST(MonitorChoiceTest, MonitorsAndHeadsAreReadFromTheRepliesAsFarAsTheyGo) {
    ReplyData two;
    two.Monitor(0, 0, 800, 600, 2).Monitor(-1024, 0, 1024, 768, 1);
    EXPECT_EQ(RandrMonitorsFrom(two.bytes, 2), (std::vector<Rect>{{0, 0, 800, 600}, {-1024, 0, 0, 768}}));
    // A count larger than the data, or data cut inside a record or its
    // outputs, gives the records that are whole.
    EXPECT_EQ(RandrMonitorsFrom(two.bytes, 9).size(), 2u);
    EXPECT_EQ(RandrMonitorsFrom({two.bytes.begin(), two.bytes.end() - 4}, 2).size(), 2u);
    EXPECT_EQ(RandrMonitorsFrom({two.bytes.begin(), two.bytes.begin() + 30}, 2).size(), 1u);
    ReplyData lying;
    lying.Monitor(0, 0, 800, 600, 0xFFFF);  // says it has outputs it does not carry
    EXPECT_EQ(RandrMonitorsFrom(lying.bytes, 3).size(), 1u);
    ReplyData empty;
    empty.Monitor(10, 10, 0, 600, 0).Monitor(0, 0, 640, 480, 0);
    EXPECT_EQ(RandrMonitorsFrom(empty.bytes, 2), (std::vector<Rect>{{0, 0, 640, 480}}));
    EXPECT_TRUE(RandrMonitorsFrom({}, 4).empty());

    ReplyData heads;
    heads.Head(0, 0, 800, 600).Head(800, 0, 800, 600).Head(0, 0, 0, 0);
    EXPECT_EQ(XineramaHeadsFrom(heads.bytes, 3), (std::vector<Rect>{{0, 0, 800, 600}, {800, 0, 1600, 600}}));
    EXPECT_EQ(XineramaHeadsFrom(heads.bytes, 1).size(), 1u);
    EXPECT_EQ(XineramaHeadsFrom({heads.bytes.begin(), heads.bytes.begin() + 12}, 3).size(), 1u);
}

}  // namespace wendrel::plat::x11
