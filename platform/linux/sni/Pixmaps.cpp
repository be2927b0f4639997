// The embedded pictures, record by record; nothing is read past the data.
#include "platform/linux/sni/Pixmaps.h"

namespace wendrel::plat::sni {

std::vector<StatusPixmap> ParseStatusPixmaps(const std::uint8_t* data, std::size_t size) {
    std::vector<StatusPixmap> out;
    auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
               static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
    };
    std::size_t at = 0;
    while (data != nullptr && size - at >= 8) {
        const std::uint32_t w = be32(at), h = be32(at + 4);
        if (w == 0 || h == 0 || w > 256 || h > 256) break;
        const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
        if (size - at - 8 < bytes) break;
        out.push_back({static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                       std::vector<std::uint8_t>(data + at + 8, data + at + 8 + bytes)});
        at += 8 + bytes;
    }
    return out;
}

}  // namespace wendrel::plat::sni
