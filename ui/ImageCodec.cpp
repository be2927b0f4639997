#include "ui/ImageCodec.h"

#include <limits>
#include <stdexcept>
#include <string>

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS 16384
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace wendrel::ui {

DecodedImage DecodeBmp(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 2 || data[0] != 'B' || data[1] != 'M')
        throw std::runtime_error("not a Windows bitmap (no 'BM' signature)");
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::runtime_error("bitmap file too large");
    int w = 0, h = 0, channels = 0;
    stbi_uc* rgb = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3);
    if (rgb == nullptr) throw std::runtime_error(std::string("malformed bitmap: ") + stbi_failure_reason());
    DecodedImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < img.pixels.size(); ++i) {
        img.pixels[i] = (static_cast<std::uint32_t>(rgb[3 * i]) << 16) |
                        (static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    }
    stbi_image_free(rgb);
    return img;
}

}  // namespace wendrel::ui
