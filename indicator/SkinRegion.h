// Cuts a window shape out of a skin bitmap: everything but the key colour.
#pragma once

#include "ui/Graphics.h"
#include "ui/Region.h"

namespace wendrel {

// Pixels of exactly this colour are cut out of the window.
constexpr ui::TColor kSkinKeyColor = ui::clSilver;

// Returns a new region, owned by the caller: the bitmap's rectangle less
// every key-colour pixel, taken away one longest horizontal run at a time.
ui::HRGN CreateSkinRegion(const ui::TBitmap& bitmap);

}  // namespace wendrel
