// Converts and uploads pixels (see Pixels.h).
#include "platform/linux/x11/Pixels.h"

#include "platform/linux/x11/XHandles.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace wendrel::plat::x11 {

namespace {

// Places an 8-bit channel value under a visual's mask.
unsigned long Channel(std::uint32_t v8, unsigned long mask) {
    // Without this, a zero mask would give a shift as wide as the type, which is undefined. It
    // also makes a format without alpha contribute no alpha bits.
    if (!mask) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Narrow channels keep the high bits: under mask 0xF800 (5 bits, shift 11), 0xFF becomes 0x1F
    // and then 0xF800. Wider ones are shifted up, so 0xFF in 10 bits is 0x3FC.
    const unsigned long v = bits >= 8 ? (static_cast<unsigned long>(v8) << (bits - 8)) : (v8 >> (8 - bits));
    return (v << shift) & mask;
}

constexpr int kNativeByteOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

}  // namespace

PixelFormat DescribePixels(Display* d, Visual* visual, int depth) {
    PixelFormat f{visual, depth, 0, false};
    // With the usual 8-bit colour masks this leaves 0xFF000000.
    if (depth == 32) f.alphaMask = 0xFFFFFFFFul & ~(visual->red_mask | visual->green_mask | visual->blue_mask);
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(d, &count);
    // Depth does not tell the storage size, so the server's format list is asked whether a pixel
    // of this depth fills a 32-bit word. If the depth is not listed, the slower conversion path is
    // used.
    bool words = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == depth) words = formats[i].bits_per_pixel == 32;
    if (formats) XFree(formats);
    f.direct = words && visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF &&
               ImageByteOrder(d) == kNativeByteOrder;
    return f;
}

unsigned long RgbToPixel(Visual* visual, std::uint32_t rgb) {
    return Channel((rgb >> 16) & 0xFF, visual->red_mask) | Channel((rgb >> 8) & 0xFF, visual->green_mask) |
           Channel(rgb & 0xFF, visual->blue_mask);
}

unsigned long WordToPixel(const PixelFormat& format, std::uint32_t word) {
    // RgbToPixel ignores the top byte, so the word can be passed to it unmasked.
    return RgbToPixel(format.visual, word) | Channel(word >> 24, format.alphaMask);
}

void PutPixels(Display* d, Drawable to, GC gc, const PixelFormat& format, const std::uint32_t* pixels, int srcWidth,
               int srcHeight, int x, int y, int width, int height, int dstX, int dstY) {
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + width, srcWidth), bottom = std::min(y + height, srcHeight);
    if (right <= left || bottom <= top) return;
    // The destination moves by what was clipped off: x = -5 with dstX = 10 reads from column 0 and
    // draws at 15, keeping the visible pixels in place.
    dstX += left - x;
    dstY += top - y;
    const int w = right - left, h = bottom - top;
    Visual* visual = format.visual;

    if (format.direct) {
        // The whole source described in place; X takes the rows of the area
        // straight from it, with no buffer of ours in between.
        XImage img{};
        img.width = srcWidth;
        img.height = srcHeight;
        img.format = ZPixmap;
        // The cast only satisfies XImage's field type; XPutImage reads the pixels, which stay the
        // caller's.
        img.data = reinterpret_cast<char*>(const_cast<std::uint32_t*>(pixels));
        img.byte_order = kNativeByteOrder;
        img.bitmap_unit = 32;
        img.bitmap_bit_order = kNativeByteOrder;
        img.bitmap_pad = 32;
        img.depth = format.depth;
        // The stride is that of the full source, not of the clipped area, so left and top can be
        // passed as source offsets.
        img.bytes_per_line = srcWidth * 4;
        img.bits_per_pixel = 32;
        img.red_mask = visual->red_mask;
        img.green_mask = visual->green_mask;
        img.blue_mask = visual->blue_mask;
        // Fills in the image's function table from the fields above, so it must come after them.
        // If it rejects them, nothing is drawn.
        if (XInitImage(&img))
            XPutImage(d, to, gc, &img, left, top, dstX, dstY, static_cast<unsigned>(w), static_cast<unsigned>(h));
        return;
    }

    // Created without data and with a stride of 0, so Xlib works out bytes_per_line for this depth
    // and the buffer can be sized from it. The image covers just the clipped area, hence the
    // source offsets of 0 when it is sent.
    XImagePtr img(XCreateImage(d, visual, static_cast<unsigned>(format.depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(w), static_cast<unsigned>(h), 32, 0));
    if (!img) return;
    std::vector<char> data(static_cast<std::size_t>(img->bytes_per_line) * static_cast<std::size_t>(h));
    img->data = data.data();
    for (int row = 0; row < h; ++row) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(top + row) * static_cast<std::size_t>(srcWidth) +
                                   static_cast<std::size_t>(left);
        // XPutPixel stores each value in the image's own pixel size and byte order, which is why
        // this path works for layouts that cannot be sent as they are.
        for (int col = 0; col < w; ++col) XPutPixel(img.get(), col, row, WordToPixel(format, src[col]));
    }
    XPutImage(d, to, gc, img.get(), 0, 0, dstX, dstY, static_cast<unsigned>(w), static_cast<unsigned>(h));
}

}  // namespace wendrel::plat::x11
