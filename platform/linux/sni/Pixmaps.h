// The item's pictures as IconPixmap carries them, read from the ones the
// resources embed (res/statusicon.argb, drawn by res/draw_resources.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendrel::plat::sni {

// One picture of the icon: width, height and ARGB32 pixels in network byte
// order, as IconPixmap carries them.
struct StatusPixmap {
    std::int32_t width = 0, height = 0;
    std::vector<std::uint8_t> argb;
};

// Reads the embedded pictures: records of width and height (32 bits each,
// big-endian) followed by width x height ARGB32 pixels in network order.
// A record that does not fit ends the list.
std::vector<StatusPixmap> ParseStatusPixmaps(const std::uint8_t* data, std::size_t size);

}  // namespace wendrel::plat::sni
