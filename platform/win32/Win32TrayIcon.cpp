// Making the tray icon's picture: the size for the taskbar, the picture
// drawn for that size, and the icon made from pixels with CreateIconIndirect.
#include "platform/win32/Win32TrayIcon.h"

#include "platform/PictureSource.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace wendrel::plat::win32 {

std::int32_t TrayIconSize(int smallIconWidth) {
    static constexpr std::int32_t kSizes[] = {48, 40, 32, 24, 20, 16};
    for (const std::int32_t size : kSizes)
        if (smallIconWidth >= size) return size;
    return 16;
}

IconImage PictureAtSize(const IconImage& image, std::int32_t size) {
    std::vector<std::uint32_t> pixels = IconPixels(image, size);
    if (pixels.empty()) return image;
    IconImage out;
    out.resourceName = image.resourceName;
    out.width = out.height = size;
    out.argb = std::move(pixels);
    return out;
}

UniqueIcon IconFromPixels(const IconImage& image) {
    const std::int32_t w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || image.argb.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap color(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits) return {};
    std::copy(image.argb.begin(), image.argb.end(), static_cast<std::uint32_t*>(bits));
    // The AND mask marks fully transparent pixels, for systems that ignore
    // the alpha channel.  Rows are padded to 16 bits.
    const size_t stride = static_cast<size_t>((w + 15) / 16 * 2);
    std::vector<unsigned char> maskBits(stride * static_cast<size_t>(h), 0);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if ((image.argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] >> 24) == 0)
                maskBits[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |=
                    static_cast<unsigned char>(0x80u >> (x % 8));
    UniqueBitmap mask(::CreateBitmap(w, h, 1, 1, maskBits.data()));
    if (!mask) return {};
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmMask = mask.get();
    ii.hbmColor = color.get();
    return UniqueIcon(::CreateIconIndirect(&ii));  // copies both bitmaps
}

}  // namespace wendrel::plat::win32
