// The region arithmetic: differences of rectangles and of regions, checked
// pixel by pixel against a plain grid of flags, and the band order the
// backends rely on kept after every cut.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ui/Region.h"
#include "ui/RegionBands.h"

namespace wendrel {
namespace {

using namespace ui;
using testing::ExpectBanded;

// Cuts of every kind a caller can make, not only the one-row runs a skin
// makes: rectangles across several bands or part of one, between a band's
// rectangles, reaching outside the region, empty or with corners swapped,
// and rings (a region of four rectangles in three bands).
TEST(Region, DifferenceMatchesAGridOfPixels) {
    constexpr std::int32_t lo = -4, hi = 48;      // the grid holds every cut and the region
    using Grid = std::vector<std::vector<bool>>;  // [y - lo][x - lo]
    const auto gridOf = [&](const TRect& r) {
        Grid g(hi - lo, std::vector<bool>(hi - lo, false));
        for (std::int32_t y = std::min(r.top, r.bottom); y < std::max(r.top, r.bottom); ++y)
            for (std::int32_t x = std::min(r.left, r.right); x < std::max(r.left, r.right); ++x)
                g[y - lo][x - lo] = true;
        return g;
    };
    const auto takeAway = [&](Grid& from, const Grid& cut) {
        for (std::size_t y = 0; y < from.size(); ++y)
            for (std::size_t x = 0; x < from[y].size(); ++x)
                if (cut[y][x]) from[y][x] = false;
    };
    const auto expectGrid = [&](HRGN region, const Grid& grid) {
        std::int64_t area = 0;
        for (std::int32_t y = lo; y < hi; ++y)
            for (std::int32_t x = lo; x < hi; ++x) {
                const bool kept = grid[y - lo][x - lo];
                area += kept ? 1 : 0;
                ASSERT_EQ(PtInRegion(region, x, y), kept) << "pixel " << x << "," << y;
            }
        EXPECT_EQ(RegionArea(region), area);
        ExpectBanded(region);
    };

    const RegionCounters before = RegionStats();
    std::mt19937 random(20240611);
    const auto pick = [&](std::int32_t from, std::int32_t to) {
        return from + static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(to - from));
    };
    HRGN region = CreateRectRgn(35, 33, 2, 1);
    Grid model = gridOf({2, 1, 35, 33});
    for (int step = 1; step <= 300; ++step) {
        SCOPED_TRACE("cut " + std::to_string(step));
        TRect outer{pick(-2, 38), pick(-2, 38), 0, 0};
        const bool large = step % 25 == 0;
        outer.right = large ? pick(-2, 38) : outer.left + pick(-1, 8);  // may be empty or reversed
        outer.bottom = large ? pick(-2, 38) : outer.top + pick(-1, 8);
        HRGN cut = CreateRectRgn(outer.left, outer.top, outer.right, outer.bottom);
        Grid cutGrid = gridOf(outer);
        if (step % 4 == 0) {  // a ring: the rectangle less one two pixels inside it
            const TRect hole{std::min(outer.left, outer.right) + 2, std::min(outer.top, outer.bottom) + 2,
                             std::max(outer.left, outer.right) - 2, std::max(outer.top, outer.bottom) - 2};
            if (hole.left < hole.right && hole.top < hole.bottom) {
                HRGN inner = CreateRectRgn(hole.left, hole.top, hole.right, hole.bottom);
                CombineRgn(cut, cut, inner, RGN_DIFF);
                DeleteObject(inner);
                takeAway(cutGrid, gridOf(hole));
            }
        }
        CombineRgn(region, region, cut, RGN_DIFF);
        DeleteObject(cut);
        takeAway(model, cutGrid);
        if (step % 20 == 0) expectGrid(region, model);
    }

    // What is left, taken out of the whole grid: once into a new region and
    // once into the region that is being subtracted.
    HRGN all = CreateRectRgn(lo, lo, hi, hi);
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(rest, all, region, RGN_DIFF);
    CombineRgn(region, all, region, RGN_DIFF);
    Grid complement = gridOf({lo, lo, hi, hi});
    takeAway(complement, model);
    expectGrid(rest, complement);
    expectGrid(region, complement);

    EXPECT_EQ(CombineRgn(region, region, region, RGN_DIFF), NULLREGION);
    EXPECT_EQ(RegionArea(region), 0);
    for (HRGN r : {all, rest, region}) DeleteObject(r);
    EXPECT_EQ(RegionStats().Live(), before.Live());
}

}  // namespace
}  // namespace wendrel
