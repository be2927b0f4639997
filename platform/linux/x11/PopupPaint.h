// What our popups draw besides their text, in software on their picture:
// filled rectangles, frames and lines of a given thickness, and the
// information sign, antialiased at its edge.  No X here.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/x11/ScaledPicture.h"

#include <cstdint>

namespace wendrel::plat::x11 {

// A picture of that size, filled with one colour.
Picture BlankPicture(Point size, std::uint32_t rgb);

// r clipped to the picture; right and bottom exclusive.
void FillRect(Picture& p, const Rect& r, std::uint32_t rgb);
// The edge of r, `thickness` pixels wide, inside it.
void FrameRect(Picture& p, const Rect& r, int thickness, std::uint32_t rgb);
// A disc inscribed in r, its edge pixels blended by how much of each it covers.
void FillDisc(Picture& p, const Rect& r, std::uint32_t rgb);

// The information sign in r: a blue disc with a white "i".
void PaintInformationSign(Picture& p, const Rect& r);

}  // namespace wendrel::plat::x11
