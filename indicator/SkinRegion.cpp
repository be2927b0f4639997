#include "indicator/SkinRegion.h"

namespace wendrel {

using namespace ui;

namespace {

void SubtractRect(HRGN result, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    HRGN cut = CreateRectRgn(left, top, right, bottom);
    CombineRgn(result, result, cut, RGN_DIFF);
    DeleteObject(cut);  // at once: a skin can make many of these
}

}  // namespace

HRGN CreateSkinRegion(const TBitmap& bitmap) {
    const std::int32_t w = bitmap.Width();
    const std::int32_t h = bitmap.Height();
    HRGN result = CreateRectRgn(0, 0, w, h);
    if (w == 0 || h == 0) return result;
    const TCanvas& canvas = bitmap.Canvas();
    for (std::int32_t y = 0; y < h; ++y) {
        // Runs of any colour are followed; only key-colour runs are cut.
        std::int32_t start = 0;
        TColor runColor = canvas.Pixel(0, y);
        for (std::int32_t x = 1; x < w; ++x) {
            const TColor c = canvas.Pixel(x, y);
            if (c == runColor) continue;
            if (runColor == kSkinKeyColor) SubtractRect(result, start, y, x, y + 1);
            start = x;
            runColor = c;
        }
        if (runColor == kSkinKeyColor) SubtractRect(result, start, y, w, y + 1);
    }
    return result;
}

}  // namespace wendrel
