// A popup's 1x picture multiplied to the desktop's scale: the block rule the
// level window's skin follows, and a frame kept equally thick on every side.
#include "platform/linux/x11/ScaledPicture.h"

#include <gtest/gtest.h>

namespace wendrel::plat::x11 {
namespace {

constexpr Scale k1{4}, k125{5}, k15{6}, k175{7}, k2{8};

Picture Numbered(int width, int height) {
    Picture p{width, height, {}};
    for (int i = 0; i < width * height; ++i) p.pixels.push_back(static_cast<std::uint32_t>(i));
    return p;
}

TEST(ScaledPictureTest, EachPixelShowsTheOneItsBlockComesFrom) {
    const Picture one = Numbered(3, 2);
    EXPECT_EQ(Multiply(one, k1).pixels, one.pixels);

    const Picture twice = Multiply(one, k2);
    ASSERT_EQ(twice.width, 6);
    ASSERT_EQ(twice.height, 4);
    EXPECT_EQ(twice.pixels, (std::vector<std::uint32_t>{0, 0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2,  //
                                                        3, 3, 4, 4, 5, 5, 3, 3, 4, 4, 5, 5}));

    // 1.5x: 3 is 4.5, rounded up to 5; blocks alternate 2 and 1 wide.
    const Picture half = Multiply(one, k15);
    ASSERT_EQ(half.width, 5);
    ASSERT_EQ(half.height, 3);
    EXPECT_EQ(half.pixels, (std::vector<std::uint32_t>{0, 0, 1, 2, 2, 0, 0, 1, 2, 2, 3, 3, 4, 5, 5}));

    EXPECT_EQ(Multiply(Picture{}, k2).pixels.size(), 0u);
}

TEST(ScaledPictureTest, WindowPointsFloorToThePixelTheyShow) {
    EXPECT_EQ(k15.SourceOf(0), 0);
    EXPECT_EQ(k15.SourceOf(2), 1);
    EXPECT_EQ(k15.SourceOf(3), 2);
    // Left of or above a grabbing window: never taken for its first pixel.
    EXPECT_EQ(k15.SourceOf(-1), -1);
    EXPECT_EQ(k2.SourceOf(-2), -1);
    EXPECT_EQ(k2.SourceOf(-3), -2);
    EXPECT_EQ(k15.BlockStart(3), 5);
}

// The thickness of the frame colour in from each side, along the middle.
struct Sides {
    int left, right, top, bottom;
    friend bool operator==(const Sides&, const Sides&) = default;
};
Sides FrameSides(const Picture& p, std::uint32_t frame) {
    Sides s{0, 0, 0, 0};
    const int mx = p.width / 2, my = p.height / 2;
    while (p.At(s.left, my) == frame) ++s.left;
    while (p.At(p.width - 1 - s.right, my) == frame) ++s.right;
    while (p.At(mx, s.top) == frame) ++s.top;
    while (p.At(mx, p.height - 1 - s.bottom) == frame) ++s.bottom;
    return s;
}

TEST(ScaledPictureTest, AFrameIsEquallyThickOnEverySideAtEveryScale) {
    constexpr std::uint32_t kFrame = 1, kBack = 2;
    for (const Scale s : {k1, k125, k15, k175, k2})
        for (const int width : {100, 101, 102, 103}) {
            Picture p{width, 21, std::vector<std::uint32_t>(static_cast<std::size_t>(width) * 21, kBack)};
            for (int x = 0; x < width; ++x) p.pixels[static_cast<std::size_t>(x)] = kFrame;
            for (int x = 0; x < width; ++x) p.pixels[static_cast<std::size_t>(20 * width + x)] = kFrame;
            for (int y = 0; y < 21; ++y) {
                p.pixels[static_cast<std::size_t>(y * width)] = kFrame;
                p.pixels[static_cast<std::size_t>(y * width + width - 1)] = kFrame;
            }
            Picture scaled = Multiply(p, s);
            PaintFrame(scaled, s, kFrame);
            const int t = s.BlockStart(1);
            EXPECT_EQ(FrameSides(scaled, kFrame), (Sides{t, t, t, t})) << "at " << s.quarters << "/4, " << width;
        }
}

}  // namespace
}  // namespace wendrel::plat::x11
