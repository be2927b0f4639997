// Where things are in our popups (the menu, the message box, the tips) at a
// desktop's scale.  Every length follows the text: its font's size (em)
// and its ascent and descent, in the pixels the popup is drawn in; only the
// lines and the information sign follow the desktop's scale itself.  The
// lengths are kept unrounded and each edge is rounded once, so that a
// popup drawn at 2x is twice its 1x size to the pixel.
//
// In the desktop's font the popup is drawn at the scale (multiply 1x); in
// the core font, which has one size, it is drawn at 1x and multiplied (see
// ScaledPicture.h), and a point in the window is the 1x point its pixel
// shows.  Kept apart from X so that the sizes and the hit tests can be
// tried at any scale.
#pragma once

#include "platform/Platform.h"
#include "platform/Scale.h"
#include "platform/linux/x11/PopupText.h"

#include <vector>

namespace wendrel::plat::x11 {

// A 1x size at scale s: the window's size.
inline Point ScaledSize(Point size1x, Scale s) { return {s.Of(size1x.x), s.Of(size1x.y)}; }
// The 1x point that window point p shows at scale s.
inline Point SourcePoint(Point p, Scale s) { return {s.SourceOf(p.x), s.SourceOf(p.y)}; }

// How a popup is drawn.
struct PopupScale {
    TextMetrics text;  // in drawn pixels
    Scale drawn;       // what lines and signs are drawn at
    Scale multiply;    // from the drawn picture to the window

    // Text that is drawn at scale s (the desktop's font), or only at 1x.
    static PopupScale For(const TextMetrics& text, bool atScale, Scale s) {
        return atScale ? PopupScale{text, s, Scale{}} : PopupScale{text, Scale{}, s};
    }
    int Hairline() const { return drawn.Of(1); }
};

struct MenuLayout {
    // Each entry's top, and after them the bottom of the last; drawn pixels.
    std::vector<int> tops;
    std::vector<bool> separators;
    int textLeft = 0;
    int hairline = 1;
    Point drawn;  // the picture's size
    Scale multiply;

    Point Size() const { return ScaledSize(drawn, multiply); }
    int Top(std::size_t i) const { return tops[i]; }
    int Bottom(std::size_t i) const { return tops[i + 1]; }
    // The baseline of entry i's caption: the text centred in the entry.
    int Baseline(std::size_t i, const TextMetrics& t) const;
    // The entry (not a separator) at window point p; -1 for none.
    int ItemAt(Point p) const;
    // Whether window point p is inside the menu (a click outside closes it).
    bool Contains(Point p) const;
};

// captionWidths: each entry's caption width, drawn (anything for a separator).
MenuLayout LayoutMenu(const std::vector<MenuEntry>& entries, const std::vector<double>& captionWidths,
                      const PopupScale& ps);

// Where a menu of that (window) size opens for point `at`: its top left
// corner at the point, flipped above or to the left where the monitor ends,
// as a native menu opened from a tray at the bottom would be.
Point PlaceMenu(Point at, Point size, const Rect& monitor);

struct BoxLayout {
    double textLeft = 0, textTop = 0;  // the first line's top
    double lineStep = 0;               // from one line's top to the next
    Rect icon;                         // the sign, empty without one
    Rect button;                       // drawn pixels
    int hairline = 1;
    Point drawn;
    Scale multiply;

    Point Size() const { return ScaledSize(drawn, multiply); }
    bool OnButton(Point p) const;  // window point p
};

// textWidth: the widest of the caption and the lines; okWidth: the
// button's caption; both drawn.
BoxLayout LayoutBox(double textWidth, int lines, double okWidth, bool withIcon, const PopupScale& ps);

// A tip of `lines` lines, the widest `textWidth`, drawn.
struct TipLayout {
    double textLeft = 0, textTop = 0;  // the first line's top
    int hairline = 1;
    Point drawn;
    Scale multiply;

    Point Size() const { return ScaledSize(drawn, multiply); }
};
TipLayout LayoutTip(double textWidth, int lines, const PopupScale& ps);

}  // namespace wendrel::plat::x11
