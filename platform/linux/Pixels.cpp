// Converts and uploads pixels (see Pixels.h).
#include "platform/linux/Pixels.h"

#include "platform/linux/XHandles.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace wendrel::plat::x11 {

namespace {

// Places an 8-bit channel value under a visual's mask.
unsigned long Channel(std::uint32_t v8, unsigned long mask) {
    // Without this, a zero mask would give a shift as wide as the type, which is undefined.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Narrow channels drop low bits and wide ones gain zeros: 0xFF under the 6-bit mask 0x7E0
    // becomes 63, then 0x7E0 after the shift by 5; under a 10-bit mask it becomes 0x3FC.
    const unsigned long v = bits >= 8 ? (static_cast<unsigned long>(v8) << (bits - 8)) : (v8 >> (8 - bits));
    return (v << shift) & mask;
}

}  // namespace

// With 5-6-5 masks, 0xFF8000 gives 0xF800 for red, 0x400 for green and 0 for blue, together
// 0xFC00.
unsigned long RgbToPixel(Visual* visual, std::uint32_t rgb) {
    return Channel((rgb >> 16) & 0xFF, visual->red_mask) | Channel((rgb >> 8) & 0xFF, visual->green_mask) |
           Channel(rgb & 0xFF, visual->blue_mask);
}

void PutPixels(Display* d, Drawable to, GC gc, Visual* visual, int depth, const std::uint32_t* pixels,
               int srcWidth, int srcHeight, int x, int y, int width, int height, int dstX, int dstY) {
    // Clips to the source and moves the target by what was cut on the left and top: x -10, width
    // 50 and dstX 20 leave columns 0 to 39, drawn from dstX 30.
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, srcWidth), bottom = std::min(y + height, srcHeight);
    if (right <= left || bottom <= top) return;
    dstX += left - x;
    dstY += top - y;
    const int w = right - left, h = bottom - top;

    // Created without data and with 0 bytes per line, so Xlib works out the padded row length; the
    // buffer can be sized only after that.
    XImagePtr img(XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0));
    if (!img) return;
    std::vector<char> data(static_cast<std::size_t>(img->bytes_per_line) * static_cast<std::size_t>(h));
    img->data = data.data();
    // Rows can be copied as they are only when the image has the source's exact layout: 32 bits
    // per pixel, the same channel masks and the host's byte order.
    const bool direct = img->bits_per_pixel == 32 && visual->red_mask == 0xFF0000 &&
                        visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
                        img->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int row = 0; row < h; ++row) {
        // The source steps by srcWidth pixels, the image by bytes_per_line, so the two rows are
        // located separately.
        const std::uint32_t* src = pixels + static_cast<std::size_t>(top + row) * static_cast<std::size_t>(srcWidth) +
                                   static_cast<std::size_t>(left);
        if (direct) {
            auto* dst = reinterpret_cast<std::uint32_t*>(data.data() + static_cast<std::size_t>(row) *
                                                                         static_cast<std::size_t>(img->bytes_per_line));
            std::copy(src, src + w, dst);
            continue;
        }
        for (int col = 0; col < w; ++col) {
            const std::uint32_t p = src[col];
            // XPutPixel takes care of the image's pixel size and byte order, so only the channel
            // masks matter here.
            XPutPixel(img.get(), col, row,
                      Channel((p >> 16) & 0xFF, visual->red_mask) | Channel((p >> 8) & 0xFF, visual->green_mask) |
                          Channel(p & 0xFF, visual->blue_mask));
        }
    }
    // The image holds just the clipped area, so it is sent from its own 0, 0.
    XPutImage(d, to, gc, img.get(), 0, 0, dstX, dstY, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

}  // namespace wendrel::plat::x11
