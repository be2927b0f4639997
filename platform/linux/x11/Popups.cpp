// Popup windows of ours, text popups and the hint window (see Popups.h).
#include "platform/linux/x11/Popups.h"

#include "platform/linux/x11/Monitors.h"
#include "platform/linux/x11/PopupPaint.h"
#include "platform/linux/x11/ScaledSurface.h"

#include <algorithm>
#include <cmath>

namespace wendrel::plat::x11 {

namespace {
// Creates popup windows, routes X events to the handler registered for each, and builds text
// popups and the hint on top of that. MakeWindow stores a handler under the window's id,
// HandleEvent looks it up, and Close removes it before the window goes. A text popup is not
// painted when it is made; its handler draws the whole picture anew on Expose. Layout and drawing
// share one PopupText, so the window is sized by the text object that later draws in it.
constexpr std::uint32_t kHintBack = 0xFFFFE1;  // the usual tooltip yellow
constexpr std::uint32_t kFrame = 0x000000;
}  // namespace

bool Popups::HandleEvent(XEvent& ev) {
    const auto it = handlers_.find(ev.xany.window);
    if (it == handlers_.end()) return false;
    // Copied because Close erases the map entry, which would destroy the function object while it
    // is still running.
    auto handler = it->second;  // the handler may close its own window
    handler(ev);
    return true;
}

void Popups::Close(XWindow& w) {
    if (!w) return;
    // Erased first, while w still holds the id that is the key. Events already queued for the
    // window then find no handler, and HandleEvent returns false for them.
    handlers_.erase(w.get());
    w.Reset();
    XFlush(x_.display());
}

XWindow Popups::MakeWindow(int x, int y, int width, int height, long events, std::function<void(XEvent&)> handler) {
    Display* d = x_.display();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = x_.Pixel(0xF0F0F0);
    // Needed although the border is 0 wide: without it X refuses a window whose depth differs from
    // its parent's.
    a.border_pixel = x_.Pixel(0x000000);
    a.event_mask = events;
    a.save_under = True;
    // X rejects a window with a zero side, hence the minimum of 1.
    const Window w = XCreateWindow(d, x_.root(), x, y, static_cast<unsigned>(std::max(width, 1)),
                                   static_cast<unsigned>(std::max(height, 1)), 0, x_.depth(), InputOutput, x_.visual(),
                                   CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask | CWSaveUnder, &a);
    x_.SetIdentity(w, nullptr);
    handlers_[w] = std::move(handler);
    return XWindow(d, w);
}

TipLayout Popups::LayoutTextPopup(PopupText& text, const std::vector<std::string>& lines, Scale s) {
    double width = 0;
    for (const auto& line : lines) width = std::max(width, text.Width(line));
    return LayoutTip(width, static_cast<int>(lines.size()), ScaleOf(text, s));
}

Point Popups::TextPopupSize(const std::vector<std::string>& lines, Scale s) {
    return LayoutTextPopup(*TextAt(s), lines, s).Size();
}

XWindow Popups::MakeTextPopup(Point at, const std::vector<std::string>& lines, const Rect& within, Scale s) {
    const std::shared_ptr<PopupText> text = TextAt(s);
    const TipLayout layout = LayoutTextPopup(*text, lines, s);
    const Point size = layout.Size();
    // The inner max keeps the upper bound from falling below the lower, which std::clamp requires;
    // a popup wider than the area starts at its left edge. With an area from 0 to 1920 and a width
    // of 300, x 1800 becomes 1620.
    const int x = std::clamp(at.x, within.left, std::max(within.left, within.right - size.x));
    const int y = std::clamp(at.y, within.top, std::max(within.top, within.bottom - size.y));
    const std::vector<std::string>* lineList = &lines;
    XWindow win = MakeWindow(x, y, size.x, size.y, ExposureMask, [this, lineList, layout, text](XEvent& ev) {
        // A nonzero count means more Expose events follow; the last one repaints everything.
        if (ev.type != Expose || ev.xexpose.count != 0) return;
        const TextMetrics metrics = text->Metrics();
        ScaledSurface surface(x_, layout.drawn, layout.multiply, kHintBack);
        Picture& c = surface.canvas();
        FrameRect(c, {0, 0, layout.drawn.x, layout.drawn.y}, layout.hairline, kFrame);
        for (std::size_t i = 0; i < lineList->size(); ++i) {
            // Computed from the unrounded spacing for each line, so that rounding errors do not
            // add up down the popup.
            const double top = layout.textTop + metrics.spacing * static_cast<double>(i);
            text->Draw(c, layout.textLeft, static_cast<int>(std::lround(top + metrics.ascent)), (*lineList)[i],
                       0x000000);
        }
        surface.PutOn(ev.xexpose.window, kFrame);
    });
    x_.SetWindowType(win.get(), x_.atoms().typeTooltip);
    XMapRaised(x_.display(), win.get());
    XFlush(x_.display());
    return win;
}

void Popups::ShowHint(Point at, const std::string& text) {
    // The old window goes before hintLines_ is replaced, because its handler reads that vector
    // through a pointer.
    HideHint();
    hintLines_ = SplitLines(text);
    // The scale is the desktop's as the hint opens; a new Xft.dpi shows
    // at the next one.
    const MonitorArea area = MonitorAt(x_, at);
    hint_ = MakeTextPopup(at, hintLines_, area.monitor, Scale::FromDpi(area.dpi));
}

void Popups::HideHint() { Close(hint_); }

}  // namespace wendrel::plat::x11
