#include "indicator/SkinDrawing.h"

#include "res/SpeakerDrawing.h"

namespace wendrel {

using namespace ui;

namespace {

TColor ToColor(skin::Rgb c) { return RGB(c.r, c.g, c.b); }

void Fill(TCanvas& c, skin::Rgb colour, const TRect& r) {
    c.Brush.Color = ToColor(colour);
    c.FillRect(r);
}

}  // namespace

void DrawSkin(plat::Scale s, TBitmap& out) {
    const std::int32_t w = s.Of(skin::kSkinW);
    const std::int32_t h = s.Of(skin::kSkinH);
    out.SetSize(w, h);
    TCanvas& c = out.Canvas();
    Fill(c, skin::kKey, {0, 0, w, h});

    // The panel: what shows of it is the strip between the bar's bottom and
    // the window's, left frame line and white, as at 1x.  Its right frame
    // line starts where the window ends (s.Of(26)), so that it never shows
    // inside it; the bottom one is below the window at every scale.
    const std::int32_t line = s.Of(1);
    const std::int32_t top = s.Of(skin::kPanelTop);
    const std::int32_t right = s.Of(skin::kSkinW - 1);
    Fill(c, skin::kBlack, {0, top, w, h});
    Fill(c, skin::kWhite, {line, top + line, right, h - line});

    // The loudspeaker, a pixel at a time; only what lies inside its shape is
    // drawn, every other pixel keeps the key colour exactly.  Nothing is
    // blended at the edge: a pixel half silver would survive the cut as a
    // grey halo.
    const double unit = 4.0 / s.quarters;  // one screen pixel in 1x units
    for (std::int32_t y = 0; y < top; ++y) {
        const double py = (y + 0.5) * unit;
        for (std::int32_t x = 0; x < w; ++x) {
            const double px = (x + 0.5) * unit;
            if (!skin::inSpeakerShape(px, py)) continue;
            Fill(c, skin::speakerColour(px, py), {x, y, x + 1, y + 1});
        }
    }
}

}  // namespace wendrel
