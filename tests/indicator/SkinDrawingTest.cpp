// The skin drawn afresh for a monitor's scale: the loudspeaker from its
// shapes, smooth and with no blended edge, the panel with scaled lengths,
// and a shape cut from it that keeps the hole through the magnet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "indicator/LevelWindowRules.h"
#include "indicator/SkinDrawing.h"
#include "indicator/SkinRegion.h"
#include "platform/Scale.h"
#include "res/SpeakerDrawing.h"
#include "ui/Region.h"

namespace wendrel::testing {
namespace {

using namespace ui;

constexpr std::uint32_t kKeyPixel = 0xC0C0C0;

// The outline as geometry, sampled at 1x pixel centres, against the
// hand-made 1x outline: they may differ only on its edge, and in 5 pixels.
TEST(SkinDrawing, OutlineGeometryFollowsTheOneXOutline) {
    int differ = 0;
    for (std::int32_t y = 0; y < 29; ++y)
        for (std::int32_t x = 0; x < kWindowWidth; ++x) {
            if (skin::inSpeakerShape(x + 0.5, y + 0.5) == InWindowShape(x, y)) continue;
            ++differ;
            EXPECT_EQ(WindowShapeNear(x, y), NearOutline::kEdge) << "pixel " << x << "," << y;
        }
    EXPECT_EQ(differ, 5);
    EXPECT_FALSE(skin::inSpeakerShape(3.5, 9.5)) << "the hole";
}

struct Pixel {
    std::uint8_t r, g, b;
};
Pixel At(const TBitmap& bmp, std::int32_t x, std::int32_t y) {
    const TColor c = bmp.Canvas().Pixel(x, y);
    return {GetRValue(c), GetGValue(c), GetBValue(c)};
}

class SkinDrawingAtScale : public ::testing::TestWithParam<std::int32_t> {};

TEST_P(SkinDrawingAtScale, DrawsTheSkinForTheScale) {
    const plat::Scale s{GetParam()};
    TBitmap bmp;
    DrawSkin(s, bmp);
    const std::int32_t w = s.Of(27), h = s.Of(166);
    ASSERT_EQ(bmp.Width(), w);
    ASSERT_EQ(bmp.Height(), h);
    const auto pixel = [&](std::int32_t x, std::int32_t y) { return ColorToPixel(bmp.Canvas().Pixel(x, y)); };

    // Above the panel: key colour exactly where the 1x picture is clear of
    // the loudspeaker, never key where the 1x picture is well inside it, and
    // every loudspeaker pixel a neutral grey or blue-tinted (red = green <
    // blue), as at 1x.  A pixel next to the cut is dark (the rim's outer
    // edge) or tinted (the magnet): a pixel blended with silver is neither.
    const std::int32_t panelTop = s.Of(29);
    int speaker = 0;
    for (std::int32_t y = 0; y < panelTop; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::string where = "pixel " + std::to_string(x) + "," + std::to_string(y);
            const NearOutline near = WindowShapeNear((4 * x + 2) / s.quarters, (4 * y + 2) / s.quarters);
            if (pixel(x, y) == kKeyPixel) {
                ASSERT_NE(near, NearOutline::kInside) << where;
                continue;
            }
            ASSERT_NE(near, NearOutline::kOutside) << where;
            ++speaker;
            const Pixel p = At(bmp, x, y);
            const bool grey = p.r == p.g && p.g == p.b, blue = p.r == p.g && p.g < p.b;
            ASSERT_TRUE(grey || blue) << where;
            const bool byCut = (x > 0 && pixel(x - 1, y) == kKeyPixel) || (x + 1 < w && pixel(x + 1, y) == kKeyPixel) ||
                               (y > 0 && pixel(x, y - 1) == kKeyPixel) || pixel(x, y + 1) == kKeyPixel;
            if (byCut) {
                EXPECT_TRUE(blue || p.r <= 128) << where << " grey " << int(p.r) << " next to the cut";
            }
        }
    // The loudspeaker's 431 pixels at 1x, s squared times over.
    const double q = s.quarters / 4.0;
    EXPECT_NEAR(speaker, 431 * q * q, 431 * q * q * 0.03);

    // The panel: a black frame round(s) thick from row s.Of(29), white
    // inside.  Below the bar the window shows its left frame line and white.
    const std::int32_t line = s.Of(1);
    for (std::int32_t x = 0; x < w; ++x) {
        EXPECT_EQ(pixel(x, panelTop - 1), kKeyPixel) << x;
        EXPECT_EQ(pixel(x, panelTop), kBlack) << x;
        EXPECT_EQ(pixel(x, panelTop + line - 1), kBlack) << x;
        EXPECT_EQ(pixel(x, h - line), kBlack) << x;
    }
    const std::int32_t barBottom = s.Of(28) + s.Of(134);
    ASSERT_LT(barBottom, s.Of(163));
    for (std::int32_t y = barBottom; y < s.Of(163); ++y)
        for (std::int32_t x = 0; x < s.Of(26); ++x)
            ASSERT_EQ(pixel(x, y), x < line ? kBlack : kWhite) << "pixel " << x << "," << y;
    EXPECT_EQ(pixel(w - 1, barBottom), kBlack);

    // The shape cut from it keeps the hole through the magnet, with the
    // magnet on both sides of it.
    HRGN region = CreateSkinRegion(bmp);
    const auto covers = [&](double x1, double y1) {
        return PtInRegion(region, static_cast<std::int32_t>(x1 * q), static_cast<std::int32_t>(y1 * q));
    };
    EXPECT_FALSE(covers(3.5, 9.5));
    EXPECT_TRUE(covers(1.5, 9.5));
    EXPECT_TRUE(covers(5.5, 9.5));
    EXPECT_TRUE(covers(3.5, 7.5));
    EXPECT_TRUE(covers(3.5, 11.5));
    DeleteObject(region);
}

INSTANTIATE_TEST_SUITE_P(Scales, SkinDrawingAtScale, ::testing::Values(5, 6, 7, 8, 10, 12),
                         [](const auto& p) { return "Quarters" + std::to_string(p.param); });

}  // namespace
}  // namespace wendrel::testing
