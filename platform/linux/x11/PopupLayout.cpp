// Where things are in our popups at a scale (see PopupLayout.h).
#include "platform/linux/x11/PopupLayout.h"

#include <algorithm>

namespace wendrel::plat::x11 {

MenuLayout LayoutMenu(const std::vector<MenuEntry>& entries, const std::vector<int>& captionWidths, int lineHeight,
                      Scale s) {
    MenuLayout m;
    m.scale = s;
    m.itemHeight = std::max(20, lineHeight + 8);
    int height = MenuLayout::kFrame;
    int width = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool separator = entries[i].IsSeparator();
        m.tops.push_back(height);
        m.separators.push_back(separator);
        height += separator ? MenuLayout::kSeparatorHeight : m.itemHeight;
        if (!separator && i < captionWidths.size()) width = std::max(width, captionWidths[i]);
    }
    height += MenuLayout::kFrame;
    m.size1x = {std::max(width + MenuLayout::kTextLeft + 30, 100), height};
    return m;
}

bool MenuLayout::Contains(Point p) const {
    const Point size = Size();
    return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

int MenuLayout::ItemAt(Point p) const {
    if (!Contains(p)) return -1;
    // The entry whose pixels are drawn there: highlight and choice agree
    // to the pixel at every scale.
    const Point q = SourcePoint(p, scale);
    for (std::size_t i = 0; i < tops.size(); ++i) {
        const int h = separators[i] ? kSeparatorHeight : itemHeight;
        if (q.y >= tops[i] && q.y < tops[i] + h) return separators[i] ? -1 : static_cast<int>(i);
    }
    return -1;
}

Point PlaceMenu(Point at, Point size, const Rect& monitor) {
    Point p = at;
    if (p.x + size.x > monitor.right) p.x = std::max(monitor.left, p.x - size.x);
    if (p.y + size.y > monitor.bottom) p.y = std::max(monitor.top, p.y - size.y);
    return p;
}

BoxLayout LayoutBox(int textWidth, int lines, int lineHeight, bool withIcon, Scale s) {
    constexpr int m = BoxLayout::kMargin;
    BoxLayout b;
    b.scale = s;
    b.lineHeight = lineHeight + 2;
    b.textLeft = m + (withIcon ? BoxLayout::kIcon + m : 0);
    const int textHeight = b.lineHeight * lines;
    const int bodyHeight = std::max(textHeight, withIcon ? BoxLayout::kIcon : 0);
    b.textTop = m + (bodyHeight - textHeight) / 2;
    const int width = std::max(b.textLeft + textWidth + m, BoxLayout::kButtonWidth + 2 * m + 60);
    const int height = m + bodyHeight + m + BoxLayout::kButtonHeight + m;
    b.size1x = {width, height};
    const int bx = (width - BoxLayout::kButtonWidth) / 2, by = height - m - BoxLayout::kButtonHeight;
    b.button = {bx, by, bx + BoxLayout::kButtonWidth, by + BoxLayout::kButtonHeight};
    return b;
}

bool BoxLayout::OnButton(Point p) const {
    const Point size = Size();
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return false;
    const Point q = SourcePoint(p, scale);
    return q.x >= button.left && q.x < button.right && q.y >= button.top && q.y < button.bottom;
}

Point TextPopupSize1x(int textWidth, int lines, int lineHeight) {
    return {textWidth + 2 * kTextPopupPad + 2, lineHeight * lines + 2 * kTextPopupPad + 2};
}

}  // namespace wendrel::plat::x11
