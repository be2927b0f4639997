// The XEmbed icon's slot (see IconSlot.h).
#include "platform/linux/x11/IconSlot.h"

#include "platform/PictureSource.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>

namespace wendrel::plat::x11 {

PlacedIcon PlaceIcon(const IconImage& icon, int width, int height, IconDrawing drawing) {
    PlacedIcon out;
    // A 48 x 30 window gives side 30, placed at x = 9, y = 0.
    int side = std::min({width, height, kMaxIconSide});
    if (side < 1) return out;
    std::vector<std::uint32_t> argb = IconPixels(icon, side);
    // No picture at the fitting size: try the icon's own size, if it is square and no larger than
    // the square that fits.
    if (argb.empty() && icon.width == icon.height && icon.width <= side) {
        side = icon.width;
        argb = IconPixels(icon, side);
    }
    if (argb.empty()) return out;
    out.side = side;
    out.x = (width - side) / 2;
    out.y = (height - side) / 2;
    if (drawing == IconDrawing::Alpha) {
        std::transform(argb.begin(), argb.end(), argb.begin(), Premultiplied);
        out.pixels = std::move(argb);
        return out;
    }
    for (int y = 0; y < side; ++y) {
        const std::uint32_t* row = argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(side);
        for (int x = 0; x < side;) {
            // Alphas 00, FF, 90, 10 in a row give one rectangle, at x = 1 and 2 wide.
            if ((row[x] >> 24) < 0x80) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < side && (row[x] >> 24) >= 0x80) ++x;
            out.opaque.push_back(XRectangle{static_cast<short>(start), static_cast<short>(y),
                                            static_cast<unsigned short>(x - start), 1});
        }
    }
    // The alpha can go only now, since the runs above were read from it.
    for (std::uint32_t& p : argb) p &= 0xFFFFFFu;
    out.pixels = std::move(argb);
    return out;
}

std::uint32_t Premultiplied(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24;
    // Adding 127 rounds to the nearest: 0x80FF0000 has alpha 128, and 255 becomes 128, giving
    // 0x80800000.
    const auto scaled = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (scaled((argb >> 16) & 0xFF) << 16) | (scaled((argb >> 8) & 0xFF) << 8) | scaled(argb & 0xFF);
}

std::vector<XRectangle> AroundPicture(const PlacedIcon& placed) {
    // XRectangle holds its corner in 16-bit shorts; a larger one would wrap in the casts below.
    constexpr int kFarthest = std::numeric_limits<short>::max();
    const int right = placed.x + placed.side, bottom = placed.y + placed.side;
    if (placed.side == 0 || right > kFarthest || bottom > kFarthest) return {XRectangle{0, 0, 0, 0}};
    const auto band = [](int x, int y, int width, int height) {
        return XRectangle{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                          static_cast<unsigned short>(height)};
    };
    std::vector<XRectangle> bands;
    // Skipped when there are no rows above: a height of 0 would reach the bottom edge and clear
    // the whole window. The band on the left is guarded for the same reason.
    if (placed.y > 0) bands.push_back(band(0, 0, 0, placed.y));  // the rows above, to the right edge
    if (placed.x > 0) bands.push_back(band(0, placed.y, placed.x, placed.side));
    bands.push_back(band(right, placed.y, 0, placed.side));  // to the right edge
    bands.push_back(band(0, bottom, 0, 0));                  // the rows below, to both edges
    return bands;
}

SlotHints SlotFor(bool verticalTray, int width, int height) {
    // A horizontal tray giving 200 x 48 yields hints of 48 x 16; one 300 deep is held to 256.
    const int depth = std::clamp(verticalTray ? width : height, kSmallestIconSide, kMaxIconSide);
    SlotHints hints;
    (verticalTray ? hints.height : hints.width) = depth;
    return hints;
}

}  // namespace wendrel::plat::x11
