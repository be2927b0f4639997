// The XEmbed icon's slot: which one it asks the tray for, and how the
// picture fills the one the tray gives.  Pure, so that both can be tested
// without a tray.
#pragma once

#include "platform/Platform.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace wendrel::plat::x11 {

// The smallest slot we ask for, the size the pixel art is drawn for.
constexpr int kSmallestIconSide = 16;
// A larger slot is drawn at this size, centred, whatever size a
// ConfigureNotify (any client may send one) claims for the icon.
constexpr int kMaxIconSide = 256;

// How the tray shows what we draw.  Most trays give the icon window
// their own background (ParentRelative) and draw no alpha: the picture
// goes on opaque, through a clip of the pixels at least half covered.  A
// tray that offers a 32-bit visual composites the window itself, and gives
// it no background: there every pixel is written, with its alpha, the
// clear ones as clear, or they would keep whatever was there before.
enum class IconDrawing : std::uint8_t { Opaque, Alpha };

// The picture for a width x height window: the largest square that fits,
// centred at (x, y), drawn for that size; where the icon has no picture at
// that size, its one picture (centred, if it fits at all).
struct PlacedIcon {
    int side = 0;  // 0: nothing to draw
    int x = 0, y = 0;
    // side x side: 0x00RRGGBB drawn opaque, or premultiplied 0xAARRGGBB.
    std::vector<std::uint32_t> pixels;
    // Opaque only: one rectangle per run of pixels at least half covered
    // in a row, relative to the picture's corner.
    std::vector<XRectangle> opaque;
};
PlacedIcon PlaceIcon(const IconImage& icon, int width, int height, IconDrawing drawing);

// A straight-alpha 0xAARRGGBB pixel with each colour scaled by its alpha,
// as a compositing tray reads a 32-bit window: a clear pixel is 0 whatever
// its colour.
std::uint32_t Premultiplied(std::uint32_t argb);

// The parts of the window around the placed picture, for a drawing that
// writes every pixel: cleared to the window's (clear) background, the
// picture put over the rest, no pixel written twice.  As XClearArea takes
// them, a width or height of 0 reaching the window's edge, so the bands
// cover the window the X server knows whatever size a client claimed.
// Without a picture, or with one whose far side is beyond X's coordinates
// (off any real window), one rectangle: the whole window.
std::vector<XRectangle> AroundPicture(const PlacedIcon& placed);

// The size hints (minimum and base) for the slot to ask of a tray that gave
// us width x height: as wide as the tray is deep (its height, or for a
// vertical tray its width, then as tall), so a 48 px panel makes room for a
// 46 px picture and not a 16 px one.  The other side stays at the smallest:
// a tray that pads the slot beyond what an icon asks could otherwise make
// each answer ask for more.
struct SlotHints {
    int width = kSmallestIconSide, height = kSmallestIconSide;
    friend bool operator==(const SlotHints&, const SlotHints&) = default;
};
SlotHints SlotFor(bool verticalTray, int width, int height);

}  // namespace wendrel::plat::x11
