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

// A picture of a few kinds of row, drawn a row at a time from a bitmap of
// one of each: only what differs is written, and reported once, clipped to
// where the canvas may draw.
TEST(CanvasCopyRows, EachRowComesFromTheRowItNamesAndOnlyWhatChangedIsReported) {
    struct RowsCase {
        const char* what;
        TRect dest;
        std::vector<std::int32_t> rows;  // 0 black, 1 red, 2 lime; beyond: none
        std::vector<TRect> reported;
    };
    const RowsCase cases[] = {
        {"red, black, lime", {1, 1, 5, 4}, {1, 0, 2}, {{11, 21, 15, 24}}},
        {"all black already", {0, 0, 4, 3}, {0, 0, 0}, {}},
        {"past the clip, and a row named that the bitmap lacks", {4, 3, 8, 7}, {1, 1, 7, 1}, {{14, 23, 16, 25}}},
    };
    for (const RowsCase& c : cases) {
        TBitmap kinds(4, 3);
        kinds.Canvas().Brush.Color = clRed;
        kinds.Canvas().FillRect({0, 1, 4, 2});
        kinds.Canvas().Brush.Color = clLime;
        kinds.Canvas().FillRect({0, 2, 4, 3});
        TSurface form;
        form.SetSize(40, 40);
        TCanvas control;  // a 6 x 6 control at 10, 20
        control.Attach(&form, {10, 20}, {10, 20, 16, 26});
        std::vector<TRect> reported;
        control.OnChange = [&](const TRect& r) { reported.push_back(r); };
        control.CopyRows(c.dest, kinds, c.rows);
        EXPECT_EQ(reported, c.reported) << c.what;
        for (std::int32_t y = 0; y < 40; ++y)
            for (std::int32_t x = 0; x < 40; ++x) {
                const std::int32_t lx = x - 10 - c.dest.left, ly = y - 20 - c.dest.top;
                const bool inside = x >= 10 && x < 16 && y >= 20 && y < 26 && lx >= 0 && lx < 4 && ly >= 0 &&
                                    ly < static_cast<std::int32_t>(c.rows.size()) && y - 20 < c.dest.bottom;
                const std::int32_t kind = inside ? c.rows[static_cast<std::size_t>(ly)] : 0;
                const std::uint32_t expected = kind == 1 ? 0xFF0000u : kind == 2 ? 0x00FF00u : 0u;
                EXPECT_EQ(form.pixels[static_cast<std::size_t>(y) * 40 + x], expected)
                    << c.what << " at " << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace wendrel::ui
