// Where a popup draws: a picture of its own in software, put on the window
// at the desktop's scale.  A popup in the desktop's font is drawn at the
// scale and put as it is; one in the core font is drawn at 1x, multiplied
// (ScaledPicture.h) and put.  The popups are a few hundred pixels a side, so
// this is cheap, and it happens only on Expose and when the menu's
// highlight or the button changes.
#pragma once

#include "platform/Platform.h"
#include "platform/Scale.h"
#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/ScaledPicture.h"

#include <cstdint>
#include <optional>

namespace wendrel::plat::x11 {

class ScaledSurface {
public:
    // A picture of `drawn` pixels filled with `back`, multiplied by `multiply`.
    ScaledSurface(Connection& x, Point drawn, Scale multiply, std::uint32_t back);

    Picture& canvas() { return picture_; }

    // Puts the picture on the window.  frame: the colour of the frame drawn
    // round the picture, kept equally thick on every side when multiplied.
    void PutOn(Window w, std::optional<std::uint32_t> frame = std::nullopt);

private:
    Connection& x_;
    Scale multiply_;
    Picture picture_;
};

}  // namespace wendrel::plat::x11
