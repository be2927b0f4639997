// Putting the window layer's 0x00RRGGBB pixels on an X drawable, whatever
// the channel layout of its visual; on a 32-bit one (a compositing tray's)
// the top byte is the pixel's alpha, premultiplied.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace wendrel::plat::x11 {

// How pixels reach a drawable of a visual and depth.
struct PixelFormat {
    Visual* visual = nullptr;
    int depth = 0;
    // The bits of a 32-bit visual that no colour uses: its alpha.  0 for
    // a visual without one.
    unsigned long alphaMask = 0;
    // The server stores 0xAARRGGBB words exactly as we hold them, in our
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
// The format's pixel value of a 0xAARRGGBB word: its alpha where the
// format has one.
unsigned long WordToPixel(const PixelFormat& format, std::uint32_t word);

}  // namespace wendrel::plat::x11
