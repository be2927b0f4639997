// A popup's picture put on its window (see ScaledSurface.h).
#include "platform/linux/x11/ScaledSurface.h"

#include "platform/linux/x11/PopupPaint.h"

namespace wendrel::plat::x11 {

// Holds a popup's picture in memory while it is drawn, then sends it to a window. PutOn enlarges
// into a separate picture when the scale is not one, so the canvas keeps its drawn size and can be
// put again.
ScaledSurface::ScaledSurface(Connection& x, Point drawn, Scale multiply, std::uint32_t back)
    : x_(x), multiply_(multiply), picture_(BlankPicture(drawn, back)) {}

void ScaledSurface::PutOn(Window w, std::optional<std::uint32_t> frame) {
    Display* d = x_.display();
    const Picture* shown = &picture_;
    // Declared outside the branch because shown may point to it until PutPixels returns.
    Picture scaled;
    if (!multiply_.IsOne()) {
        scaled = Multiply(picture_, multiply_);
        if (frame) PaintFrame(scaled, multiply_, *frame);
        shown = &scaled;
    }
    PutPixels(d, w, x_.rootGc(), x_.pixelFormat(), shown->pixels.data(), shown->width, shown->height, 0, 0,
              shown->width, shown->height, 0, 0);
}

}  // namespace wendrel::plat::x11
