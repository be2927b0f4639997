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

// The picture for a width x height window: the largest square that fits,
// centred at (x, y), drawn for that size; where the icon has no picture at
// that size, its one picture (centred, if it fits at all).
struct PlacedIcon {
    int side = 0;  // 0: nothing to draw
    int x = 0, y = 0;
    std::vector<std::uint32_t> rgb;  // side x side, 0x00RRGGBB
    // Many trays draw no alpha: the picture is drawn opaque through a clip
    // of the pixels at least half covered, one rectangle per run of them in
    // a row, relative to the picture's corner.
    std::vector<XRectangle> opaque;
};
PlacedIcon PlaceIcon(const IconImage& icon, int width, int height);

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
