// The program's tray icon at every size a tray shows it at.
#pragma once

#include "platform/PictureSource.h"

#include <memory>

namespace wendrel {

// At 16 px, the pixel-art picture exactly as drawn (res/TrayIconArt.h); at
// every other size, the loudspeaker motif drawn afresh for that size, so a
// 24 px taskbar or a 46 px panel shows a sharp picture and never 16 px
// pixels enlarged.  Muted, a red cross stands where the sound waves were.
// One source for each look, shared by every caller: a flip of the switch
// and back draws no size a second time.
std::shared_ptr<const plat::PictureSource> TrayPicture(bool muted = false);

}  // namespace wendrel
