// The level window at a monitor's scale: every length of it, the skin, the
// bar and the shape, that length times s.
#pragma once

#include "platform/Scale.h"
#include "ui/Graphics.h"

namespace wendrel {

class TWendrelForm;

// The skin multiplied to scale s, nearest neighbour: each skin pixel becomes
// a block of one colour, so the key colour stays exact and the cut leaves no
// halo.  The result is the skin's size, each side rounded half up.
void MultiplySkin(const ui::TBitmap& skin, plat::Scale s, ui::TBitmap& out);

// Sizes the window, its picture and its bar for scale s, draws the skin at
// that scale and cuts the shape from it.  Nothing is done when the window is
// at s already, so the common case (every hover on the same monitor) costs
// nothing.  The shipped skin is drawn afresh for s (DrawSkin) and is the
// shipped picture itself at 1x; a skin that is given is multiplied.
void ScaleLevelWindow(TWendrelForm& form, plat::Scale s, const ui::TBitmap* skin = nullptr);

}  // namespace wendrel
