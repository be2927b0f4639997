// The program's tray icon at every size a tray shows it at, in each of its
// looks (TrayLook.h).
#pragma once

#include "platform/PictureSource.h"
#include "tray/TrayLook.h"

#include <memory>

namespace wendrel {

// At 16 px, the pixel-art picture exactly as drawn (res/TrayIconArt.h); at
// every other size, the loudspeaker motif drawn afresh for that size, so a
// 24 px taskbar or a 46 px panel shows a sharp picture and never 16 px
// pixels enlarged.  Each look has its waves (two, one, none), or muted a red
// cross where the waves were.  One source for each look, shared by every
// caller: a step across a band and back, or a flip of the switch and back,
// draws no size a second time.
std::shared_ptr<const plat::PictureSource> TrayPicture(TrayLook look = TrayLook::TwoWaves);

}  // namespace wendrel
