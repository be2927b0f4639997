// Where things are in our popups (the menu, the message box, the tips) at a
// desktop's scale.  Each is laid out at 1x, in the pixels it has always had,
// drawn at 1x and multiplied to scale s (see ScaledPicture.h); its window is
// the 1x size times s, and a point in the window is the 1x point that its
// pixel shows.  Kept apart from X so that the sizes and the hit tests can be
// tried at any scale.
#pragma once

#include "platform/Platform.h"
#include "platform/Scale.h"

#include <vector>

namespace wendrel::plat::x11 {

// A 1x size at scale s: the window's size.
inline Point ScaledSize(Point size1x, Scale s) { return {s.Of(size1x.x), s.Of(size1x.y)}; }
// The 1x point that window point p shows at scale s.
inline Point SourcePoint(Point p, Scale s) { return {s.SourceOf(p.x), s.SourceOf(p.y)}; }

struct MenuLayout {
    static constexpr int kSeparatorHeight = 7;
    static constexpr int kTextLeft = 22;
    static constexpr int kFrame = 3;  // above the first entry and below the last

    std::vector<int> tops;  // each entry's top, 1x
    std::vector<bool> separators;
    int itemHeight = 0;
    Point size1x;
    Scale scale;

    Point Size() const { return ScaledSize(size1x, scale); }
    // The entry (not a separator) at window point p; -1 for none.
    int ItemAt(Point p) const;
    // Whether window point p is inside the menu (a click outside closes it).
    bool Contains(Point p) const;
};

// captionWidths: each entry's caption width at 1x (anything for a separator).
MenuLayout LayoutMenu(const std::vector<MenuEntry>& entries, const std::vector<int>& captionWidths, int lineHeight,
                      Scale s);

// Where a menu of that (scaled) size opens for point `at`: its top left
// corner at the point, flipped above or to the left where the monitor ends,
// as a native menu opened from a tray at the bottom would be.
Point PlaceMenu(Point at, Point size, const Rect& monitor);

struct BoxLayout {
    static constexpr int kMargin = 14;
    static constexpr int kIcon = 32;
    static constexpr int kButtonWidth = 75, kButtonHeight = 23;

    int lineHeight = 0;  // with its leading
    int textLeft = 0, textTop = 0;
    Rect button;  // 1x
    Point size1x;
    Scale scale;

    Point Size() const { return ScaledSize(size1x, scale); }
    bool OnButton(Point p) const;  // window point p
};

// textWidth: the widest of the caption and the lines, at 1x.
BoxLayout LayoutBox(int textWidth, int lines, int lineHeight, bool withIcon, Scale s);

// A tip of `lines` lines, the widest `textWidth` at 1x: its 1x size.
Point TextPopupSize1x(int textWidth, int lines, int lineHeight);
constexpr int kTextPopupPad = 3;

}  // namespace wendrel::plat::x11
