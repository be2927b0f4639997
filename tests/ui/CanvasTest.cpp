// The block copy tells its listener only what it really changed: that is
// all a window system is asked to put on screen after a repaint.
#include <gtest/gtest.h>

#include <vector>

#include "ui/Graphics.h"

namespace wendrel::ui {
namespace {

struct CopyCase {
    const char* what;
    std::vector<TPoint> differing;  // source pixels that differ from the target
    std::vector<TRect> reported;
};

TEST(CanvasCopyRect, ReportsTheBoundsOfTheChangedPixelsOnly) {
    const CopyCase cases[] = {
        {"nothing differs", {}, {}},
        {"one pixel", {{5, 7}}, {{5, 7, 6, 8}}},
        {"two far apart", {{2, 3}, {9, 10}}, {{2, 3, 10, 11}}},
        {"the corners", {{0, 0}, {11, 13}}, {{0, 0, 12, 14}}},
    };
    for (const CopyCase& c : cases) {
        TBitmap source(12, 14), target(12, 14);
        for (const TPoint p : c.differing) {
            source.Canvas().Brush.Color = clRed;
            source.Canvas().FillRect({p.x, p.y, p.x + 1, p.y + 1});
        }
        std::vector<TRect> reported;
        target.Canvas().OnChange = [&](const TRect& r) { reported.push_back(r); };
        target.Canvas().CopyRect({0, 0, 12, 14}, source.Canvas(), {0, 0, 12, 14});
        EXPECT_EQ(reported, c.reported) << c.what;
        EXPECT_EQ(target.Surface().pixels, source.Surface().pixels) << c.what;
    }
}

// Through an origin and a clip, as a control draws on its form: the report
// is in the target's surface coordinates.
TEST(CanvasCopyRect, ReportsInSurfaceCoordinates) {
    TSurface form;
    form.SetSize(40, 40);
    TCanvas control;
    control.Attach(&form, {10, 20}, {10, 20, 22, 34});
    TBitmap source(12, 14);
    source.Canvas().Brush.Color = clLime;
    source.Canvas().FillRect({3, 4, 5, 6});
    std::vector<TRect> reported;
    control.OnChange = [&](const TRect& r) { reported.push_back(r); };
    control.CopyRect({0, 0, 12, 14}, source.Canvas(), {0, 0, 12, 14});
    EXPECT_EQ(reported, (std::vector<TRect>{{13, 24, 15, 26}}));
}

// A block that reaches past the source's edges copies only the pixels the
// source has, each to its place, and reports just those.
TEST(CanvasCopyRect, CopiesOnlyWhatTheSourceHas) {
    struct ClipCase {
        const char* what;
        TRect dest, sourceRect, reported;
    };
    const ClipCase cases[] = {
        {"past the right and bottom", {2, 3, 12, 14}, {0, 0, 10, 11}, {2, 3, 8, 8}},
        {"before the left and top", {0, 0, 6, 5}, {-2, -1, 4, 4}, {2, 1, 6, 5}},
    };
    for (const ClipCase& c : cases) {
        TBitmap source(6, 5), target(12, 14);
        source.Canvas().Brush.Color = clRed;
        source.Canvas().FillRect({0, 0, 6, 5});
        std::vector<TRect> reported;
        target.Canvas().OnChange = [&](const TRect& r) { reported.push_back(r); };
        target.Canvas().CopyRect(c.dest, source.Canvas(), c.sourceRect);
        EXPECT_EQ(reported, (std::vector<TRect>{c.reported})) << c.what;
        for (std::int32_t y = 0; y < 14; ++y)
            for (std::int32_t x = 0; x < 12; ++x) {
                const bool inside =
                    x >= c.reported.left && x < c.reported.right && y >= c.reported.top && y < c.reported.bottom;
                EXPECT_EQ(target.Canvas().Pixel(x, y), inside ? clRed : clBlack) << c.what << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace wendrel::ui
