// The text of our popups as they measure and draw it: in the desktop's font
// through FreeType where we can (FreeTypeText.h), else in one core X font
// (CoreText.h).  A popup lays itself out by the text's metrics and draws
// into a picture of its own (PopupPaint.h).
#pragma once

#include "platform/linux/x11/ScaledPicture.h"

#include <cstdint>
#include <string_view>

namespace wendrel::plat::x11 {

// In the pixels the text is drawn in, unrounded: FreeType's metrics scale
// with the size, so a popup laid out from them at 2x is twice its 1x size
// to the pixel.
struct TextMetrics {
    double em = 13;       // the font's size in pixels
    double ascent = 11;   // above the baseline
    double descent = 2;   // below it
    double spacing = 13;  // from one line's baseline to the next
    double Height() const { return ascent + descent; }
};

class PopupText {
public:
    virtual ~PopupText() = default;
    virtual TextMetrics Metrics() = 0;
    // UTF-8 text, as wide as it is drawn.
    virtual double Width(std::string_view text) = 0;
    // Draws UTF-8 text from pen position x on the baseline, in rgb
    // (0x00RRGGBB), clipped to the picture.
    virtual void Draw(Picture& on, double x, int baseline, std::string_view text, std::uint32_t rgb) = 0;
    // Drawn at the desktop's scale (FreeType), or at 1x to be multiplied
    // (a core font: one size only).
    virtual bool AtScale() const = 0;
};

}  // namespace wendrel::plat::x11
