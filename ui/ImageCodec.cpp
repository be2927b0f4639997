/*
 * Turns the bytes of a .bmp file into 0x00RRGGBB pixels and, on request, those into pixels with an
 * alpha byte. DecodeBmp tests the signature and size, has CheckComplete hold the header's claims
 * against the byte count, and only then lets stb_image, compiled into this file, decode. Data
 * refused at any of these steps surfaces as an ImageError.
 */
#include "ui/ImageCodec.h"

#include <limits>
#include <string>

#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
// Must stand before the include to reach stb_image; CheckComplete uses it too.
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

namespace {

// Little-endian: the last byte is shifted in first, so 36 04 gives 0x0436, or 1078. Nothing is
// bounds-checked here; callers test the size beforehand.
std::uint32_t Le(const std::uint8_t* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// stb_image reads past the end of the data as zeros, so a cut-off file would
// decode to a picture with black rows.  An uncompressed bitmap's pixel data
// has a known size: refuse the file when it is shorter than that.
void CheckComplete(const std::uint8_t* data, std::size_t size) {
    if (size < 18) throw ImageError("truncated bitmap: the header is incomplete");
    const std::uint32_t headerSize = Le(data + 14, 4);
    const bool core = headerSize == 12;
    // Enough for every field up to the bit depth: 26 bytes with the 12-byte core header, 30 with
    // the others.
    if (size < 14 + std::size_t{core ? 12u : 16u}) throw ImageError("truncated bitmap: the header is incomplete");
    const std::uint64_t offset = Le(data + 10, 4);
    // Core headers hold unsigned 16-bit sizes, the others signed 32-bit ones. Widening to 64 bits
    // lets even the lowest negative height be negated below.
    const std::int64_t width = core ? Le(data + 18, 2) : static_cast<std::int32_t>(Le(data + 18, 4));
    const std::int64_t height = core ? Le(data + 20, 2) : static_cast<std::int32_t>(Le(data + 22, 4));
    const std::uint32_t bpp = core ? Le(data + 24, 2) : Le(data + 28, 2);
    const std::uint32_t compression = core || size < 34 ? 0 : Le(data + 30, 4);
    if (compression != 0 && compression != 3) return;  // run-length data has no fixed size
    if (width <= 0 || bpp == 0 || bpp > 32) return;    // stb_image gives the reason
    // Rows are padded to whole 4-byte units: 10 pixels at 24 bits are 240 bits, which round up to
    // 8 units, 32 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    if (width > STBI_MAX_DIMENSIONS || rows > STBI_MAX_DIMENSIONS) return;  // refused below
    const std::uint64_t needed = offset + stride * rows;
    if (size < needed)
        throw ImageError("truncated bitmap: " + std::to_string(size) + " bytes where the pixel data needs " +
                         std::to_string(needed));
}

}  // namespace

DecodedImage DecodeBmp(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size < 2 || data[0] != 'B' || data[1] != 'M')
        throw ImageError("not a Windows bitmap (no 'BM' signature)");
    // stb_image takes the length as an int.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) throw ImageError("bitmap file too large");
    CheckComplete(data, size);
    int w = 0, h = 0, channels = 0;
    // The final 3 asks for three channels whatever the file's depth, which the copying loop relies
    // on.
    stbi_uc* rgb = stbi_load_from_memory(data, static_cast<int>(size), &w, &h, &channels, 3);
    if (rgb == nullptr) throw ImageError(std::string("malformed bitmap: ") + stbi_failure_reason());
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

// The whole 32-bit value is compared, so `clear` needs a zero top byte, as decoded pixels have.
// With 0x00FF00FF, magenta becomes 0 and black becomes 0xFF000000.
std::vector<std::uint32_t> KeyedToArgb(const DecodedImage& img, std::uint32_t clear) {
    std::vector<std::uint32_t> argb(img.pixels.size());
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        argb[i] = img.pixels[i] == clear ? 0u : (0xFF000000u | img.pixels[i]);
    return argb;
}

}  // namespace wendrel::ui
