// Drawing on a popup's picture (see PopupPaint.h).
#include "platform/linux/x11/PopupPaint.h"

#include <algorithm>
#include <cmath>

namespace wendrel::plat::x11 {

namespace {

// Paints popup pictures in software by writing colour values straight into the picture's row-major
// pixel vector. A caller starts with BlankPicture, which sizes that vector, then adds shapes in
// call order, later ones covering earlier ones. FillRect and FillDisc clip to the picture before
// they index it, since At checks no bounds. FillDisc blends through Mix with the pixels already
// there, so the background has to be painted before the sign.
std::uint32_t Mix(std::uint32_t back, std::uint32_t fore, unsigned coverage) {
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned b = (back >> shift) & 0xFF, f = (fore >> shift) & 0xFF;
        // Adding 127 rounds to the nearest value: back 0, fore 200 at coverage 127 gives 25527 /
        // 255 = 100, where plain division would give 99. Coverage above 255 would wrap the
        // unsigned subtraction.
        out |= ((b * (255 - coverage) + f * coverage + 127) / 255) << shift;
    }
    return out;
}

std::uint32_t& At(Picture& p, int x, int y) {
    return p.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)];
}

}  // namespace

Picture BlankPicture(Point size, std::uint32_t rgb) {
    Picture p;
    p.width = std::max(size.x, 1);
    p.height = std::max(size.y, 1);
    p.pixels.assign(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height), rgb);
    return p;
}

void FillRect(Picture& p, const Rect& r, std::uint32_t rgb) {
    const int left = std::max(r.left, 0), top = std::max(r.top, 0);
    const int right = std::min(r.right, p.width), bottom = std::min(r.bottom, p.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) At(p, x, y) = rgb;
}

void FrameRect(Picture& p, const Rect& r, int thickness, std::uint32_t rgb) {
    FillRect(p, {r.left, r.top, r.right, r.top + thickness}, rgb);
    FillRect(p, {r.left, r.bottom - thickness, r.right, r.bottom}, rgb);
    FillRect(p, {r.left, r.top, r.left + thickness, r.bottom}, rgb);
    FillRect(p, {r.right - thickness, r.top, r.right, r.bottom}, rgb);
}

void FillDisc(Picture& p, const Rect& r, std::uint32_t rgb) {
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double radius = std::min(r.right - r.left, r.bottom - r.top) / 2.0;
    constexpr int kSamples = 4;  // a side: 16 samples a pixel
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, p.height); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, p.width); ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSamples; ++sy)
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at the centres of a 4 by 4 grid, at offsets 0.125, 0.375, 0.625
                    // and 0.875 within the pixel.
                    const double dx = x + (sx + 0.5) / kSamples - cx, dy = y + (sy + 0.5) / kSamples - cy;
                    inside += dx * dx + dy * dy <= radius * radius;
                }
            // 8 samples inside give coverage 127; all 16 give 255, which replaces the old colour
            // entirely.
            if (inside)
                At(p, x, y) = Mix(At(p, x, y), rgb, static_cast<unsigned>(inside * 255 / (kSamples * kSamples)));
        }
}

void PaintInformationSign(Picture& p, const Rect& r) {
    FillDisc(p, r, 0x1C5FC8);
    // The "i" in 32ths of the sign: a dot and a stem, as the 1x sign has.
    const double side = r.right - r.left;
    // Each edge is rounded from the sign's left or top, not from its neighbour: at side 40, 14
    // becomes 18 and 18 becomes 23. The width also scales the vertical positions, so r is taken as
    // square.
    auto at = [&](double v) { return static_cast<int>(std::floor(v * side / 32 + 0.5)); };
    FillRect(p, {r.left + at(14), r.top + at(6), r.left + at(18), r.top + at(10)}, 0xFFFFFF);
    FillRect(p, {r.left + at(14), r.top + at(13), r.left + at(18), r.top + at(26)}, 0xFFFFFF);
}

}  // namespace wendrel::plat::x11
