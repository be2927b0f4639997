// Where a popup draws: an off-screen pixmap at 1x, put on the window at the
// desktop's scale.  At 1x the pixmap is copied as it is, so the window shows
// exactly what drawing straight on it showed; at any other scale the picture
// is read back, multiplied (ScaledPicture.h) and put on the window.  The
// popups are a few hundred pixels a side, so this is cheap, and it happens
// only on Expose and when the menu's highlight or the button changes.
#pragma once

#include "platform/Scale.h"
#include "platform/linux/x11/Connection.h"

#include <cstdint>
#include <optional>

namespace wendrel::plat::x11 {

class ScaledSurface {
public:
    // A 1x picture of width x height (at least 1 each).
    ScaledSurface(Connection& x, int width, int height, Scale s);

    Drawable canvas() const { return pixmap_.get(); }
    GC gc() const { return gc_.get(); }

    // Puts the picture on the window at the scale.  frame: the colour of a
    // one-pixel frame drawn round the 1x picture, kept equally thick on
    // every side at the scale.
    void PutOn(Window w, std::optional<std::uint32_t> frame = std::nullopt);

private:
    Connection& x_;
    int width_, height_;
    Scale scale_;
    XPixmap pixmap_;
    XGc gc_;
};

}  // namespace wendrel::plat::x11
