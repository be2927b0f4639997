// The XEmbed icon's slot (see IconSlot.h).
#include "platform/linux/x11/IconSlot.h"

#include "platform/PictureSource.h"

#include <algorithm>
#include <cstddef>

namespace wendrel::plat::x11 {

PlacedIcon PlaceIcon(const IconImage& icon, int width, int height) {
    PlacedIcon out;
    int side = std::min({width, height, kMaxIconSide});
    if (side < 1) return out;
    std::vector<std::uint32_t> argb = IconPixels(icon, side);
    if (argb.empty() && icon.width == icon.height && icon.width <= side) {
        side = icon.width;
        argb = IconPixels(icon, side);
    }
    if (argb.empty()) return out;
    out.side = side;
    out.x = (width - side) / 2;
    out.y = (height - side) / 2;
    out.rgb.resize(argb.size());
    for (int y = 0; y < side; ++y) {
        const std::uint32_t* row = argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(side);
        for (int x = 0; x < side;) {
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
    for (std::size_t i = 0; i < argb.size(); ++i) out.rgb[i] = argb[i] & 0xFFFFFFu;
    return out;
}

SlotHints SlotFor(bool verticalTray, int width, int height) {
    const int depth = std::clamp(verticalTray ? width : height, kSmallestIconSide, kMaxIconSide);
    SlotHints hints;
    (verticalTray ? hints.height : hints.width) = depth;
    return hints;
}

}  // namespace wendrel::plat::x11
