// The shipped skin drawn afresh for a monitor's scale, so that the
// loudspeaker stays smooth where multiplying the 1x picture would give blocks
// of uneven width.
#pragma once

#include "platform/Scale.h"
#include "ui/Graphics.h"

namespace wendrel {

// Draws the skin at scale s into out, s.Of(27) x s.Of(166): each pixel takes
// the loudspeaker's shape and shading at its centre in 1x units, and is the
// key colour exactly where it falls outside, so the cut leaves no halo.  The
// panel behind the bar and its black frame have their lengths scaled, frame
// lines s.Of(1) thick.
void DrawSkin(plat::Scale s, ui::TBitmap& out);

}  // namespace wendrel
