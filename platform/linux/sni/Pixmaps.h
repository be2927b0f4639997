// The item's pictures as IconPixmap carries them, drawn for each size from
// the icon the window layer gives.
#pragma once

#include "platform/Platform.h"

#include <cstdint>
#include <vector>

namespace wendrel::plat::sni {

// One picture of the icon: width, height and ARGB32 pixels in network byte
// order, as IconPixmap carries them.
struct StatusPixmap {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> argb;
    friend bool operator==(const StatusPixmap&, const StatusPixmap&) = default;
};

// The sizes the item offers, smallest first.  Hosts take the smallest that
// covers their icon size times their scale (22 in a 22 px panel, 48 at 2x
// of 24), or scale the largest; each is drawn for its size.
inline constexpr std::int32_t kStatusPixmapSizes[] = {16, 22, 24, 32, 48, 64};

// The icon at each of those sizes it has a picture for.
std::vector<StatusPixmap> StatusPixmapsOf(const IconImage& icon);

}  // namespace wendrel::plat::sni
