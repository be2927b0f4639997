// Decoding of Windows bitmap files, through Debian's stb_image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace wendrel::ui {

// What is wrong with a picture's bytes.  Not std::runtime_error: that one
// carries its message in the C++ runtime's older string type, and using it
// would link a second string implementation into every executable.
class ImageError : public std::exception {
public:
    explicit ImageError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

struct DecodedImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, rows top-down
};

// Throws ImageError saying what is wrong when the bytes are not a
// readable Windows bitmap.  Pictures larger than 16384 pixels a side are
// refused rather than allocated.
DecodedImage DecodeBmp(const std::uint8_t* data, std::size_t size);

// The picture as 0xAARRGGBB: pixels of the colour `clear` (0x00RRGGBB)
// transparent, all others opaque.
std::vector<std::uint32_t> KeyedToArgb(const DecodedImage& img, std::uint32_t clear);

}  // namespace wendrel::ui
