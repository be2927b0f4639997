// The LED bar control: write rules, segment layout, zones, lit counts and
// the synchronous repaint.  Expected colours come from the control's rules:
// lime and red lit, (0,127,0) and (127,0,0) dimmed, black background.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "indicator/RLed.h"
#include "ui/Forms.h"

namespace wendrel {
namespace {

using namespace ui;

constexpr std::uint32_t kLime = 0x00FF00, kDimLime = 0x007F00, kRed = 0xFF0000, kDimRed = 0x7F0000, kBlack = 0;
constexpr std::uint32_t kScribble = 0x123456;  // no colour of the bar's
constexpr TColor kNavy = RGB(0, 0, 128);
constexpr std::uint32_t kNavyPixel = 0x000080;

// A bare form as the bar's parent, big enough for either orientation.
class RLedTest : public ::testing::Test {
protected:
    void SetUp() override {
        form.SetBounds(0, 0, 200, 200);
        bar = form.Make<TRLed>();
        bar->SetParent(&form);
    }
    // The level window's bar: 26 x 134, bar size 4, maximum 65535.
    void MakeLevelBar() {
        bar->SetBounds(0, 0, 26, 134);
        bar->SetBarSize(4);
        bar->SetMaxValue(65535);
    }
    std::uint32_t At(std::int32_t x, std::int32_t y) const {
        const auto& s = form.Surface();
        return s.pixels[static_cast<std::size_t>(bar->Top() + y) * s.width + bar->Left() + x];
    }
    // Covers the whole form with a colour no bar draws, so that what a
    // paint leaves alone can be told from what it draws.
    void Scribble() {
        auto& pixels = form.Surface().pixels;
        std::fill(pixels.begin(), pixels.end(), kScribble);
    }
    // The first pixel of the form that is not what `expected(x, y)` says,
    // or "" when every pixel is.
    template <class Expected>
    std::string FirstWrongPixel(Expected expected) const {
        const auto& s = form.Surface();
        for (std::int32_t y = 0; y < s.height; ++y)
            for (std::int32_t x = 0; x < s.width; ++x) {
                const std::uint32_t p = s.pixels[static_cast<std::size_t>(y) * s.width + x];
                if (p != expected(x, y))
                    return std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(p);
            }
        return "";
    }
    // One letter per segment, first segment first: R/r red lit/dim, G/g green lit/dim.
    std::string Segments() const {
        std::string out;
        const bool vertical = bar->Orientation() == trVertical;
        const std::int32_t b = bar->BarSize();
        for (std::int32_t i = 1; i <= bar->SegmentCount(); ++i) {
            const std::int32_t along = (i - 1) * b + 2;  // first row (column) of the segment
            const std::uint32_t p = vertical ? At(2, along) : At(along, 2);
            out += p == kRed ? 'R' : p == kDimRed ? 'r' : p == kLime ? 'G' : p == kDimLime ? 'g' : '?';
        }
        return out;
    }
    TForm form{nullptr};
    TRLed* bar = nullptr;
};

TEST_F(RLedTest, FreshControlHasThirtyThreePixelSegmentsWithNineRedOnTop) {
    EXPECT_EQ(bar->Width(), 25);
    EXPECT_EQ(bar->Height(), 152);
    EXPECT_EQ(bar->SegmentCount(), 30);
    EXPECT_EQ(bar->MaxValue(), 100);
    EXPECT_EQ(bar->Position(), 0);
    EXPECT_EQ(bar->BreakPos(), 35);
    EXPECT_EQ(bar->BarSize(), 5);
    EXPECT_EQ(bar->Orientation(), trVertical);
    bar->Paint();
    // R = 10 (10.5, a tie, to even): the top 9 segments are red.
    EXPECT_EQ(Segments(), std::string(9, 'r') + std::string(21, 'g'));
    EXPECT_EQ(At(2, 2), kDimRed);
    EXPECT_EQ(At(2, 4), kDimRed);  // 3 rows thick
    EXPECT_EQ(At(2, 5), kBlack);   // then a 2-row gap
}

TEST_F(RLedTest, LevelBarLayout) {
    MakeLevelBar();
    EXPECT_EQ(bar->SegmentCount(), 33);
    bar->SetPosition(0);
    EXPECT_EQ(Segments(), std::string(11, 'r') + std::string(22, 'g'));
    // Segment i on rows 4i-2 and 4i-1, columns 2..23; margins and gaps black.
    for (std::int32_t i = 1; i <= 33; ++i) {
        EXPECT_NE(At(2, 4 * i - 2), kBlack) << i;
        EXPECT_NE(At(23, 4 * i - 1), kBlack) << i;
        EXPECT_EQ(At(2, 4 * i), kBlack) << i;
        EXPECT_EQ(At(2, 4 * i + 1), kBlack) << i;
    }
    for (std::int32_t y = 0; y < 134; ++y) {
        for (std::int32_t x : {0, 1, 24, 25}) EXPECT_EQ(At(x, y), kBlack) << x << "," << y;
    }
    for (std::int32_t y : {0, 1, 132, 133}) EXPECT_EQ(At(10, y), kBlack) << y;
}

TEST_F(RLedTest, LitCountFollowsVolumeSteps) {
    MakeLevelBar();
    struct Case {
        std::int32_t steps;
        int lit;
    };
    for (const Case c : {Case{0, 0}, {1, 1}, {10, 7}, {25, 16}, {35, 23}, {50, 33}}) {
        bar->SetPosition(c.steps * 1310);
        const std::string s = Segments();
        int lit = 0;
        for (char ch : s) lit += (ch == 'R' || ch == 'G');
        EXPECT_EQ(lit, c.lit) << c.steps << " steps: " << s;
        // Lit from the bottom: no dim segment below a lit one.
        EXPECT_EQ(s.find_last_of("rg") == std::string::npos ? -1 : static_cast<int>(s.find_last_of("rg")),
                  33 - c.lit - 1)
            << s;
    }
    bar->SetPosition(65535);
    EXPECT_EQ(Segments(), std::string(11, 'R') + std::string(22, 'G'));
    bar->SetPosition(35 * 1310);  // all green and the lowest red lit
    EXPECT_EQ(Segments(), std::string(10, 'r') + "R" + std::string(22, 'G'));
}

TEST_F(RLedTest, HorizontalBarFillsRightwardWithHighZoneAtTheRight) {
    MakeLevelBar();
    bar->SetOrientation(trHorizontal);
    EXPECT_EQ(bar->Width(), 134);
    EXPECT_EQ(bar->Height(), 26);
    EXPECT_EQ(bar->SegmentCount(), 33);
    bar->SetPosition(0);
    EXPECT_EQ(Segments(), std::string(21, 'g') + std::string(12, 'r'));
    bar->SetPosition(45875);  // P 70: the 23 leftmost lit, 21 green and 2 red
    EXPECT_EQ(Segments(), std::string(21, 'G') + "RR" + std::string(10, 'r'));
}

TEST_F(RLedTest, BreakPosExtremes) {
    MakeLevelBar();
    bar->SetBreakPos(0);
    EXPECT_EQ(Segments(), std::string(33, 'g'));
    bar->SetBreakPos(100);
    EXPECT_EQ(Segments(), std::string(32, 'r') + "g");  // vertical: R - 1 high segments
    bar->SetOrientation(trHorizontal);
    EXPECT_EQ(Segments(), std::string(33, 'r'));
}

TEST_F(RLedTest, WriteRules) {
    MakeLevelBar();
    bar->SetBreakPos(100);
    bar->SetBreakPos(101);
    EXPECT_EQ(bar->BreakPos(), 100);
    bar->SetBreakPos(255);
    EXPECT_EQ(bar->BreakPos(), 100);

    bar->SetPosition(65535);
    EXPECT_EQ(bar->Position(), 65535);
    bar->SetPosition(65536);
    EXPECT_EQ(bar->Position(), 65535);

    bar->SetBarSize(130);  // not below 134 - 4
    EXPECT_EQ(bar->BarSize(), 4);
    bar->SetBarSize(129);
    EXPECT_EQ(bar->BarSize(), 129);
    EXPECT_EQ(bar->SegmentCount(), 1);

    bar->SetOrientation(trVertical);  // the current value: no exchange
    EXPECT_EQ(bar->Width(), 26);
    EXPECT_EQ(bar->Height(), 134);
}

TEST_F(RLedTest, RefusedWriteDrawsNothing) {
    MakeLevelBar();
    bar->SetPosition(1310 * 25);
    const auto before = form.Surface().pixels;
    bar->SetBackColor(clBlack);  // taken: repaints the same picture
    EXPECT_EQ(form.Surface().pixels, before);
    // Scribble on the surface: a refused write must not paint over it.
    form.Surface().pixels[static_cast<std::size_t>(bar->Top()) * 200 + bar->Left()] = 0x123456;
    bar->SetPosition(70000);
    bar->SetBreakPos(150);
    bar->SetBarSize(200);
    EXPECT_EQ(At(0, 0), 0x123456u);
    bar->SetPosition(0);  // taken: repaints at once
    EXPECT_EQ(At(0, 0), kBlack);
}

TEST_F(RLedTest, MaxValueLoweredBelowPositionKeepsPositionAndWrapsThePercentage) {
    MakeLevelBar();
    bar->SetPosition(200);
    bar->SetMaxValue(100);
    EXPECT_EQ(bar->Position(), 200);
    EXPECT_EQ(Segments(), std::string(11, 'R') + std::string(22, 'G'));  // P 200: all lit
    bar->SetMaxValue(300);
    bar->SetPosition(300);
    bar->SetMaxValue(100);  // P 300 -> 44 -> 15 lit
    EXPECT_EQ(Segments(), std::string(11, 'r') + std::string(7, 'g') + std::string(15, 'G'));
}

TEST_F(RLedTest, NegativePositionIsStoredAndLightsEverything) {
    MakeLevelBar();
    bar->SetMaxValue(100);
    bar->SetPosition(-1);  // P = 255, the low 8 bits of -1
    EXPECT_EQ(bar->Position(), -1);
    EXPECT_EQ(Segments(), std::string(11, 'R') + std::string(22, 'G'));
}

TEST_F(RLedTest, OrientationWhileLoadingIsStoredWithoutExchange) {
    bar->SetState(csLoading, true);
    bar->SetOrientation(trHorizontal);
    EXPECT_EQ(bar->Orientation(), trHorizontal);
    EXPECT_EQ(bar->Width(), 25);
    EXPECT_EQ(bar->Height(), 152);
}

TEST_F(RLedTest, DegenerateValuesNeitherCrashNorDivideByZero) {
    MakeLevelBar();
    // Bar size 2: segments of zero thickness, only the background is drawn.
    bar->SetBarSize(2);
    for (std::int32_t y = 0; y < 134; ++y) EXPECT_EQ(At(10, y), kBlack) << y;
    // Bar size 0: no segments at all.
    bar->SetBarSize(0);
    EXPECT_EQ(bar->SegmentCount(), 0);
    for (std::int32_t y = 0; y < 134; ++y) EXPECT_EQ(At(10, y), kBlack) << y;
    // Maximum 0: the percentage is taken as 0, nothing lit.
    bar->SetBarSize(4);
    bar->SetMaxValue(0);
    bar->SetPosition(0);
    EXPECT_EQ(Segments(), std::string(11, 'r') + std::string(22, 'g'));
}

// Bars too thin for a segment to show, down to bars of no size at all,
// paint their background inside their own bounds and nothing around them.
TEST_F(RLedTest, BarsWithoutRoomForASegmentPaintOnlyTheirBackgroundInsideTheirBounds) {
    MakeLevelBar();
    bar->SetBarSize(1);  // taken while the bar is tall: segments of no thickness
    struct Case {
        std::int32_t width, height;
    };
    for (const Case c : {Case{26, 134}, {3, 3}, {1, 1}, {0, 0}, {5, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Scribble();
        bar->SetBounds(10, 20, c.width, c.height);
        bar->SetBackColor(kNavy);  // taken: paints at once
        EXPECT_EQ(FirstWrongPixel([&](std::int32_t x, std::int32_t y) {
                      const bool inside = x >= 10 && x < 10 + c.width && y >= 20 && y < 20 + c.height;
                      return inside ? kNavyPixel : kScribble;
                  }),
                  "");
    }
}

TEST_F(RLedTest, DimmedShadeHalvesEachByteAndIgnoresTheSystemFlag) {
    EXPECT_EQ(TRLed::Dim(clLime), RGB(0, 127, 0));
    EXPECT_EQ(TRLed::Dim(clRed), RGB(127, 0, 0));
    EXPECT_EQ(TRLed::Dim(RGB(255, 3, 128)), RGB(127, 1, 64));
    EXPECT_EQ(TRLed::Dim(clBtnFace), 0x000007u);  // 0x8000000F: low bytes used as they are
}

// Without a parent a bar has no surface: its writes are kept and paint
// nothing, not even over the form it sat on; put back on the form, its next
// write paints the bar those writes describe.
TEST_F(RLedTest, WithoutAParentWritesAreKeptAndDrawNothing) {
    MakeLevelBar();
    bar->SetParent(nullptr);
    Scribble();
    bar->SetPosition(65535);
    bar->SetColorLow(clRed);
    bar->SetColorHi(clLime);
    bar->SetBackColor(kNavy);
    bar->Paint();
    EXPECT_EQ(FirstWrongPixel([](std::int32_t, std::int32_t) { return kScribble; }), "");

    bar->SetParent(&form);
    bar->SetPosition(65535);
    // All lit, the zone colours exchanged: the high zone on top now lime.
    EXPECT_EQ(Segments(), std::string(11, 'G') + std::string(22, 'R'));
    EXPECT_EQ(At(0, 0), kNavyPixel);
    EXPECT_EQ(At(25, 133), kNavyPixel);
    EXPECT_EQ(At(26, 0), kScribble);   // just beside the bar
    EXPECT_EQ(At(0, 134), kScribble);  // just below it
}

}  // namespace
}  // namespace wendrel
