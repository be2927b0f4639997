/*
 * Checks the display scale as a count of quarter steps, first as derived from a DPI value and then
 * as applied to lengths.
 */
#include "platform/Scale.h"

#include <gtest/gtest.h>

namespace wendrel::plat {
namespace {

// 107 DPI is 4.46 quarters and stays 4; 108 is exactly 4.5 and becomes 5.
TEST(ScaleTest, DpiBecomesQuarterStepsAndNeverLessThanOne) {
    const struct {
        std::int32_t dpi;
        std::int32_t quarters;
    } cases[] = {{96, 4},  {97, 4},  {99, 4},   {107, 4},  {108, 5}, {120, 5}, {144, 6},
                 {168, 7}, {192, 8}, {240, 10}, {288, 12}, {72, 4},  {0, 4},   {-1, 4}};
    for (const auto& c : cases) EXPECT_EQ(Scale::FromDpi(c.dpi).quarters, c.quarters) << c.dpi << " DPI";
}

// A half goes towards positive infinity: 32.5 becomes 33, but -22.5 becomes -22.
TEST(ScaleTest, LengthsRoundHalfUpBothWays) {
    const struct {
        std::int32_t quarters, length, scaled;
    } cases[] = {
        {4, 163, 163}, {6, 163, 245}, {8, 163, 326}, {5, 26, 33},   {6, 26, 39},   {8, 26, 52},
        {5, 2, 3},     {6, 2, 3},     {7, 2, 4},     {5, -16, -20}, {6, -15, -22}, {4, -15, -15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Scale{c.quarters}.Of(c.length), c.scaled) << c.length << " at " << c.quarters << "/4";
}

}  // namespace
}  // namespace wendrel::plat
