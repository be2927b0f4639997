#include "indicator/LevelScale.h"

#include <algorithm>

#include "app/WendrelForm.h"
#include "indicator/LevelWindow.h"
#include "indicator/SkinDrawing.h"
#include "res/Resources.h"

namespace wendrel {

using namespace ui;

namespace {

// The window's lengths at 1x, as its stored description gives them.
constexpr std::int32_t kWidth = 26;
constexpr std::int32_t kHeight = 163;
constexpr std::int32_t kPictureWidth = 115;
constexpr std::int32_t kBarTop = 28;
constexpr std::int32_t kBarHeight = 134;

}  // namespace

void MultiplySkin(const TBitmap& skin, plat::Scale s, TBitmap& out) {
    const std::int32_t w = s.Of(skin.Width());
    const std::int32_t h = s.Of(skin.Height());
    out.SetSize(w, h);
    TCanvas& c = out.Canvas();
    for (std::int32_t y = 0; y < skin.Height(); ++y)
        for (std::int32_t x = 0; x < skin.Width(); ++x) {
            c.Brush.Color = skin.Canvas().Pixel(x, y);
            // The last block is clipped where the rounded size ends short of it.
            c.FillRect(
                {s.BlockStart(x), s.BlockStart(y), std::min(s.BlockStart(x + 1), w), std::min(s.BlockStart(y + 1), h)});
        }
}

void ScaleLevelWindow(TWendrelForm& form, plat::Scale s, const TBitmap* skin) {
    if (skin == nullptr && form.RLed1->Scale() == s) return;
    TBitmap& picture = form.Image1->Picture.Bitmap();
    if (skin != nullptr) {
        // A skin of the user's own has no drawing behind it to redraw.
        if (s.IsOne())
            picture.CopyFrom(*skin);
        else
            MultiplySkin(*skin, s, picture);
    } else if (s.IsOne()) {
        picture.LoadFromMemory(wendrel_skin_bmp, wendrel_skin_bmp_size);
    } else {
        DrawSkin(s, picture);
    }
    form.SetBounds(form.Left(), form.Top(), s.Of(kWidth), s.Of(kHeight));
    form.Image1->SetBounds(0, 0, s.Of(kPictureWidth), s.Of(kHeight));
    form.RLed1->SetBounds(0, s.Of(kBarTop), s.Of(kWidth), s.Of(kBarHeight));
    form.RLed1->SetScale(s);
    ApplySkinShape(form);
    form.PaintWindow();
}

}  // namespace wendrel
