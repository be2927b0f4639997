// Putting the window layer's 0x00RRGGBB pixels on an X drawable, whatever
// the channel layout of the screen's visual.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace wendrel::plat::x11 {

// Copies the area (x, y, width, height) of the source, clipped to it, to
// (dstX, dstY) of the drawable.
void PutPixels(Display* d, Drawable to, GC gc, Visual* visual, int depth, const std::uint32_t* pixels,
               int srcWidth, int srcHeight, int x, int y, int width, int height, int dstX, int dstY);

// The visual's pixel value of a 0x00RRGGBB colour.
unsigned long RgbToPixel(Visual* visual, std::uint32_t rgb);

}  // namespace wendrel::plat::x11
