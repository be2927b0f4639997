// Where things are in our popups at a scale (see PopupLayout.h).
#include "platform/linux/x11/PopupLayout.h"

#include <algorithm>
#include <cmath>

namespace wendrel::plat::x11 {

namespace {

// An edge at a length: the nearest pixel, a half rounded up.
int Edge(double length) { return static_cast<int>(std::floor(length + 0.5)); }

// Every length is in 13ths of the text's em: the pixels the popups have
// always had in the 13 px core font, grown with the desktop's font.
constexpr double operator""_em13(long double v) { return static_cast<double>(v) / 13; }

// The menu: its frame above the first entry and below the last, an entry's
// padding round its text, a separator, the captions' left edge (room for a
// check mark), the room right of the longest caption, the least width.
constexpr double kMenuFrame = 3.0_em13, kItemPad = 8.0_em13, kSeparator = 7.0_em13, kTextLeft = 22.0_em13,
                 kRightRoom = 30.0_em13, kMenuMinWidth = 100.0_em13;
// The box: its margins, the button's size, its caption's least room, the
// least room beside the button, the gap between lines.
constexpr double kMargin = 14.0_em13, kButtonWidth = 75.0_em13, kButtonPad = 26.0_em13, kButtonHeight = 23.0_em13,
                 kBesideButton = 60.0_em13, kLineGap = 2.0_em13;
// The tip's padding inside its frame.
constexpr double kTipPad = 3.0_em13;
// The sign's side at 1x, in pixels: an icon, which follows the desktop's
// scale rather than the text.
constexpr double kIcon = 32;

}  // namespace

MenuLayout LayoutMenu(const std::vector<MenuEntry>& entries, const std::vector<double>& captionWidths,
                      const PopupScale& ps) {
    const double em = ps.text.em;
    MenuLayout m;
    m.multiply = ps.multiply;
    m.hairline = ps.Hairline();
    m.textLeft = Edge(kTextLeft * em);
    const double item = ps.text.Height() + kItemPad * em;
    double y = kMenuFrame * em;
    double width = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const bool separator = entries[i].IsSeparator();
        m.tops.push_back(Edge(y));
        m.separators.push_back(separator);
        y += separator ? kSeparator * em : item;
        if (!separator && i < captionWidths.size()) width = std::max(width, captionWidths[i]);
    }
    m.tops.push_back(Edge(y));
    m.drawn = {Edge(std::max(width + (kTextLeft + kRightRoom) * em, kMenuMinWidth * em)), Edge(y + kMenuFrame * em)};
    return m;
}

int MenuLayout::Baseline(std::size_t i, const TextMetrics& t) const {
    return Edge((Top(i) + Bottom(i) - t.Height()) / 2 + t.ascent);
}

bool MenuLayout::Contains(Point p) const {
    const Point size = Size();
    return p.x >= 0 && p.y >= 0 && p.x < size.x && p.y < size.y;
}

int MenuLayout::ItemAt(Point p) const {
    if (!Contains(p)) return -1;
    // The entry whose pixels are drawn there: highlight and choice agree
    // to the pixel at every scale.
    const Point q = SourcePoint(p, multiply);
    for (std::size_t i = 0; i + 1 < tops.size(); ++i)
        if (q.y >= Top(i) && q.y < Bottom(i)) return separators[i] ? -1 : static_cast<int>(i);
    return -1;
}

Point PlaceMenu(Point at, Point size, const Rect& monitor) {
    Point p = at;
    if (p.x + size.x > monitor.right) p.x = std::max(monitor.left, p.x - size.x);
    if (p.y + size.y > monitor.bottom) p.y = std::max(monitor.top, p.y - size.y);
    return p;
}

BoxLayout LayoutBox(double textWidth, int lines, double okWidth, bool withIcon, const PopupScale& ps) {
    const double em = ps.text.em;
    const double m = kMargin * em;
    const double icon = withIcon ? kIcon * ps.drawn.quarters / 4.0 : 0;
    BoxLayout b;
    b.multiply = ps.multiply;
    b.hairline = ps.Hairline();
    b.lineStep = ps.text.spacing + kLineGap * em;
    b.textLeft = m + (withIcon ? icon + m : 0);
    const double textHeight = b.lineStep * lines;
    const double body = std::max(textHeight, icon);
    b.textTop = m + (body - textHeight) / 2;
    const double buttonWidth = std::max(kButtonWidth * em, okWidth + kButtonPad * em);
    const double buttonHeight = kButtonHeight * em;
    const double width = std::max(b.textLeft + textWidth + m, buttonWidth + 2 * m + kBesideButton * em);
    const double height = m + body + m + buttonHeight + m;
    b.drawn = {Edge(width), Edge(height)};
    if (withIcon) b.icon = {Edge(m), Edge(m), Edge(m + icon), Edge(m + icon)};
    const double bx = (width - buttonWidth) / 2, by = height - m - buttonHeight;
    b.button = {Edge(bx), Edge(by), Edge(bx + buttonWidth), Edge(by + buttonHeight)};
    return b;
}

bool BoxLayout::OnButton(Point p) const {
    const Point size = Size();
    if (p.x < 0 || p.y < 0 || p.x >= size.x || p.y >= size.y) return false;
    const Point q = SourcePoint(p, multiply);
    return q.x >= button.left && q.x < button.right && q.y >= button.top && q.y < button.bottom;
}

TipLayout LayoutTip(double textWidth, int lines, const PopupScale& ps) {
    TipLayout t;
    t.multiply = ps.multiply;
    t.hairline = ps.Hairline();
    const double inset = t.hairline + kTipPad * ps.text.em;
    t.textLeft = t.textTop = inset;
    t.drawn = {Edge(textWidth + 2 * inset), Edge(ps.text.spacing * lines + 2 * inset)};
    return t;
}

}  // namespace wendrel::plat::x11
