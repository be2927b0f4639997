// Putting the window layer's 0x00RRGGBB pixels on an X drawable, whatever
// the channel layout of the screen's visual.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace wendrel::plat::x11 {

// How pixels reach a drawable of the screen's visual and depth.
struct PixelFormat {
    Visual* visual = nullptr;
    int depth = 0;
    // The server stores 0x00RRGGBB words exactly as we hold them, in our
    // byte order: the layer's buffer can go to X as it is.
    bool direct = false;
};
PixelFormat DescribePixels(Display* d, Visual* visual, int depth);

// Copies the area (x, y, width, height) of the source, clipped to it, to
// (dstX, dstY) of the drawable.
void PutPixels(Display* d, Drawable to, GC gc, const PixelFormat& format, const std::uint32_t* pixels, int srcWidth,
               int srcHeight, int x, int y, int width, int height, int dstX, int dstY);

// The visual's pixel value of a 0x00RRGGBB colour.
unsigned long RgbToPixel(Visual* visual, std::uint32_t rgb);

}  // namespace wendrel::plat::x11
