// A popup's picture drawn at 1x, multiplied to the desktop's scale by the
// same nearest-neighbour rule as the level window's skin: pixel (x, y) at
// scale s shows 1x pixel (floor(x / s), floor(y / s)).  Our text is one
// small core font (under XWayland only "fixed" is sure to be there), so the
// text is multiplied with everything else: exact at whole scales, strokes
// of 1 and 2 pixels at 1.5x.  No X here: the pixels are the server's pixel
// values, whatever its visual.
#pragma once

#include "platform/Scale.h"

#include <cstdint>
#include <vector>

namespace wendrel::plat::x11 {

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;  // rows top down

    std::uint32_t At(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
};

// The picture at scale s, each side s.Of() of the 1x side (the last block
// cut short where the rounded size ends inside it).
Picture Multiply(const Picture& picture, Scale s);

// Paints the outermost ring of a multiplied picture as thick as its first
// block (the width the 1x frame's left and top got).  The last block of a
// side may be cut short by the rounded size, or fall on a narrow column at
// 1.25x; painting the ring keeps a 1x frame equally thick on every side.
void PaintFrame(Picture& picture, Scale s, std::uint32_t pixel);

}  // namespace wendrel::plat::x11
