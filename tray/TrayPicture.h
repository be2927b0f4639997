// The program's tray icon at every size a tray shows it at.
#pragma once

#include "platform/PictureSource.h"

#include <memory>

namespace wendrel {

// At 16 px, the pixel-art picture (res/trayicon.bmp) exactly as drawn; at
// every other size, the loudspeaker motif drawn afresh for that size, so a
// 24 px taskbar or a 46 px panel shows a sharp picture and never 16 px
// pixels enlarged.
std::shared_ptr<const plat::PictureSource> TrayPicture();

}  // namespace wendrel
