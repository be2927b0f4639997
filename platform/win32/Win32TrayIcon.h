// The pictures the notification-area icon is made of: the layer's pixels at
// the size the taskbar draws small icons, turned into an icon.
#pragma once

#include "platform/Platform.h"
#include "platform/win32/Win32Handles.h"

#include <cstdint>

namespace wendrel::plat::win32 {

// The taskbar's small-icon width snapped to a size we draw for: 16, 20, 24,
// 32, 40 or 48 px, the largest not above it (a picture the shell would have
// to shrink comes out blurred), and 16 for anything below.
std::int32_t TrayIconSize(int smallIconWidth);

// The picture at size × size, drawn for that size by the icon's source.
// An icon without a picture at that size keeps its one picture, which the
// shell then fits to its slot.
IconImage PictureAtSize(const IconImage& image, std::int32_t size);

// An icon from the layer's 0xAARRGGBB pixels; empty when they do not fit
// their stated size or the system refuses.
UniqueIcon IconFromPixels(const IconImage& image);

}  // namespace wendrel::plat::win32
