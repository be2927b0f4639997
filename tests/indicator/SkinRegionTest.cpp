// The window shape cut from a skin bitmap: only exactly-silver pixels go,
// one subtraction per longest horizontal run of them, nothing left alive.
// The region arithmetic under it has its own tests (tests/ui/RegionTest.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indicator/LevelWindowRules.h"
#include "indicator/SkinRegion.h"
#include "res/Resources.h"
#include "ui/Region.h"
#include "ui/RegionBands.h"

namespace wendrel {
namespace {

using namespace ui;
using testing::ExpectBanded;

constexpr TColor kKey = RGB(192, 192, 192);

// A bitmap drawn from rows of letters: 'K' key colour, 'w' white, 'g' light
// grey 204, 'r' / 'G' / 'b' silver with one channel off by one, 'k' black.
void Paint(TBitmap& bmp, const std::vector<std::string>& rows) {
    bmp.SetSize(rows.empty() ? 0 : static_cast<std::int32_t>(rows[0].size()), static_cast<std::int32_t>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            TColor c = clWhite;
            switch (rows[y][x]) {
            case 'K': c = kKey; break;
            case 'g': c = RGB(204, 204, 204); break;
            case 'r': c = RGB(193, 192, 192); break;
            case 'G': c = RGB(192, 191, 192); break;
            case 'b': c = RGB(192, 192, 193); break;
            case 'k': c = clBlack; break;
            default: break;
            }
            const auto ix = static_cast<std::int32_t>(x), iy = static_cast<std::int32_t>(y);
            bmp.Canvas().Brush.Color = c;
            bmp.Canvas().FillRect({ix, iy, ix + 1, iy + 1});
        }
}

struct ShapeCase {
    const char* name;
    std::vector<std::string> rows;
    long subtractions;  // one per longest run of key colour in a row
};

class SkinRegionCases : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(SkinRegionCases, CutsExactlyTheKeyColourPixels) {
    const ShapeCase& c = GetParam();
    TBitmap bmp;
    Paint(bmp, c.rows);
    const RegionCounters before = RegionStats();

    HRGN region = CreateSkinRegion(bmp);

    std::int64_t expectedArea = 0;
    for (std::size_t y = 0; y < c.rows.size(); ++y)
        for (std::size_t x = 0; x < c.rows[y].size(); ++x) {
            const bool kept = c.rows[y][x] != 'K';
            expectedArea += kept ? 1 : 0;
            EXPECT_EQ(PtInRegion(region, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)), kept)
                << "pixel " << x << "," << y;
        }
    EXPECT_EQ(RegionArea(region), expectedArea);
    ExpectBanded(region);
    EXPECT_EQ(RegionStats().differences - before.differences, c.subtractions);
    // Only the result is left alive; every cut-out rectangle was freed.
    EXPECT_EQ(RegionStats().Live() - before.Live(), 1);
    DeleteObject(region);
}

INSTANTIATE_TEST_SUITE_P(
    SmallBitmaps, SkinRegionCases,
    ::testing::Values(ShapeCase{"OffByOneInOneChannelStays", {"rGbK", "Kgww"}, 2},
                      ShapeCase{"KeyToTheEndOfARowIncludingTheLastColumn", {"wwKKK", "wKwKK", "wwwwK"}, 4},
                      ShapeCase{"RowAllKeyIsOneCut", {"KKKK", "wkwk", "KKKK"}, 2},
                      ShapeCase{"RunsOfOtherColoursAreNotCut", {"KwwKKggKbK"}, 4},
                      ShapeCase{"NoKeyGivesTheFullRectangle", {"wgk", "rGb"}, 0},
                      ShapeCase{"AllKeyGivesAnEmptyShape", {"KKK", "KKK"}, 2}, ShapeCase{"SinglePixelKey", {"K"}, 1}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(SkinRegion, ZeroWidthOrHeightGivesAnEmptyShape) {
    for (const auto& [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{0, 0}}) {
        TBitmap bmp(w, h);
        const RegionCounters before = RegionStats();
        HRGN region = CreateSkinRegion(bmp);
        EXPECT_EQ(RegionArea(region), 0) << w << "x" << h;
        EXPECT_EQ(RegionStats().differences, before.differences);
        DeleteObject(region);
        EXPECT_EQ(RegionStats().Live(), before.Live());
    }
}

// The built-in skin: 27 x 166, the outline of the loudspeaker with its hole,
// key-colour rows 0-1 and 26-28, the bordered panel below; 54 subtractions.
TEST(SkinRegion, BuiltInSkin) {
    TBitmap skin;
    skin.LoadFromMemory(wendrel_skin_bmp, wendrel_skin_bmp_size);
    ASSERT_EQ(skin.Width(), 27);
    ASSERT_EQ(skin.Height(), 166);
    const RegionCounters before = RegionStats();

    HRGN region = CreateSkinRegion(skin);

    EXPECT_EQ(RegionStats().differences - before.differences, 54);
    EXPECT_EQ(RegionStats().Live() - before.Live(), 1);
    std::int64_t area = 0;
    for (std::int32_t y = 0; y < 166; ++y)
        for (std::int32_t x = 0; x < 27; ++x) {
            // Skin column 26 and rows 163-165 lie beyond the window but are
            // part of the panel all the same.
            const bool expected = y >= 29 || testing::InWindowShape(x, y);
            area += expected ? 1 : 0;
            EXPECT_EQ(PtInRegion(region, x, y), expected) << "pixel " << x << "," << y;
        }
    EXPECT_FALSE(PtInRegion(region, 3, 9));  // the one-pixel hole
    EXPECT_EQ(RegionArea(region), area);
    EXPECT_EQ(27 * 166 - area, 352);  // the skin's key-colour pixels
    ExpectBanded(region);
    DeleteObject(region);
    EXPECT_EQ(RegionStats().Live(), before.Live());
}

// Every other pixel key colour: the most cuts a skin of its size can ask
// for, each row left in one-pixel pieces.
TEST(SkinRegion, LargeCheckerboard) {
    constexpr std::int32_t side = 600;
    TBitmap board(side, side);
    board.Canvas().Brush.Color = clWhite;
    board.Canvas().FillRect({0, 0, side, side});
    board.Canvas().Brush.Color = kKey;
    for (std::int32_t y = 0; y < side; ++y)
        for (std::int32_t x = y % 2; x < side; x += 2) board.Canvas().FillRect({x, y, x + 1, y + 1});
    const RegionCounters before = RegionStats();

    HRGN region = CreateSkinRegion(board);

    EXPECT_EQ(RegionStats().differences - before.differences, side * side / 2);
    EXPECT_EQ(RegionStats().Live() - before.Live(), 1);
    EXPECT_EQ(RegionArea(region), side * side / 2);
    EXPECT_EQ(RegionToShape(region).rects.size(), std::size_t{side * side / 2});
    ExpectBanded(region);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{599, 599},
                               std::pair{598, 599}, std::pair{300, 301}, std::pair{301, 301}, std::pair{17, 422}})
        EXPECT_EQ(PtInRegion(region, x, y), (x + y) % 2 == 1) << x << "," << y;
    for (const auto& [x, y] : {std::pair{-1, 0}, std::pair{600, 1}, std::pair{1, 600}, std::pair{0, -1}})
        EXPECT_FALSE(PtInRegion(region, x, y)) << x << "," << y;
    DeleteObject(region);
}

}  // namespace
}  // namespace wendrel
