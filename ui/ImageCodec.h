// Decoding of Windows bitmap files, through Debian's stb_image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendrel::ui {

struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down
};

// Throws std::runtime_error saying what is wrong when the bytes are not a
// readable Windows bitmap.  Pictures larger than 16384 pixels a side are
// refused rather than allocated.
DecodedImage DecodeBmp(const std::uint8_t* data, std::size_t size);

}  // namespace wendrel::ui
