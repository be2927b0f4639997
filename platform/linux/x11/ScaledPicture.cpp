// Multiplying a popup's 1x picture to a scale (see ScaledPicture.h).
#include "platform/linux/x11/ScaledPicture.h"

#include <algorithm>

namespace wendrel::plat::x11 {

// Enlarges a picture by nearest neighbour and evens out its frame. Multiply looks up a source
// pixel for each output pixel; PaintFrame then overwrites the outer ring of that result, given the
// same scale. A source without width or height yields an empty picture.
Picture Multiply(const Picture& picture, Scale s) {
    Picture out;
    if (picture.width <= 0 || picture.height <= 0) return out;
    out.width = s.Of(picture.width);
    out.height = s.Of(picture.height);
    out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    // The source columns are the same for every row, so they are worked out once, held to the last
    // column of the source.
    std::vector<int> column(static_cast<std::size_t>(out.width));
    for (int x = 0; x < out.width; ++x)
        column[static_cast<std::size_t>(x)] = std::min(s.SourceOf(x), picture.width - 1);
    for (int y = 0; y < out.height; ++y) {
        const int sy = std::min(s.SourceOf(y), picture.height - 1);
        std::uint32_t* row = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width);
        for (int x = 0; x < out.width; ++x) row[x] = picture.At(column[static_cast<std::size_t>(x)], sy);
    }
    return out;
}

void PaintFrame(Picture& picture, Scale s, std::uint32_t pixel) {
    const int t = s.BlockStart(1);
    for (int y = 0; y < picture.height; ++y) {
        // Band rows are painted across their full width, others only t pixels at each end: with t
        // 2 and height 10, the bands are rows 0, 1, 8 and 9.
        const bool band = y < t || y >= picture.height - t;
        for (int x = 0; x < picture.width; ++x)
            if (band || x < t || x >= picture.width - t)
                picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                               static_cast<std::size_t>(x)] = pixel;
    }
}

}  // namespace wendrel::plat::x11
