// Popup windows of ours, text popups and the hint window (see Popups.h).
#include "platform/linux/x11/Popups.h"

#include "platform/linux/x11/Monitors.h"

#include <algorithm>

namespace wendrel::plat::x11 {

namespace {
constexpr std::uint32_t kHintBack = 0xFFFFE1;  // the usual tooltip yellow
constexpr int kPad = 3;
}  // namespace

bool Popups::HandleEvent(XEvent& ev) {
    const auto it = handlers_.find(ev.xany.window);
    if (it == handlers_.end()) return false;
    auto handler = it->second;  // the handler may close its own window
    handler(ev);
    return true;
}

void Popups::Close(XWindow& w) {
    if (!w) return;
    handlers_.erase(w.get());
    w.Reset();
    XFlush(x_.display());
}

XWindow Popups::MakeWindow(int x, int y, int width, int height, long events, std::function<void(XEvent&)> handler) {
    Display* d = x_.display();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = x_.Pixel(0xF0F0F0);
    a.border_pixel = x_.Pixel(0x000000);
    a.event_mask = events;
    a.save_under = True;
    const Window w = XCreateWindow(d, x_.root(), x, y, static_cast<unsigned>(std::max(width, 1)),
                                   static_cast<unsigned>(std::max(height, 1)), 0, x_.depth(), InputOutput, x_.visual(),
                                   CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask | CWSaveUnder, &a);
    x_.SetIdentity(w, nullptr);
    handlers_[w] = std::move(handler);
    return XWindow(d, w);
}

Point Popups::TextPopupSize(const std::vector<std::string>& lines) {
    int width = 0;
    for (const auto& line : lines) width = std::max(width, text_.Width(line));
    return {width + 2 * kPad + 2, text_.LineHeight() * static_cast<int>(lines.size()) + 2 * kPad + 2};
}

XWindow Popups::MakeTextPopup(Point at, const std::vector<std::string>& lines, const Rect& within) {
    const int lineHeight = text_.LineHeight();
    const Point size = TextPopupSize(lines);
    const int width = size.x;
    const int height = size.y;
    const int x = std::clamp(at.x, within.left, std::max(within.left, within.right - width));
    const int y = std::clamp(at.y, within.top, std::max(within.top, within.bottom - height));
    const std::vector<std::string>* lineList = &lines;
    XWindow win =
        MakeWindow(x, y, width, height, ExposureMask, [this, lineList, width, height, lineHeight](XEvent& ev) {
            if (ev.type != Expose || ev.xexpose.count != 0) return;
            Display* d = x_.display();
            const Window w = ev.xexpose.window;
            XGc gc(d, w);
            XSetForeground(d, gc.get(), x_.Pixel(kHintBack));
            XFillRectangle(d, w, gc.get(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XSetForeground(d, gc.get(), x_.Pixel(0x000000));
            XDrawRectangle(d, w, gc.get(), 0, 0, static_cast<unsigned>(width - 1), static_cast<unsigned>(height - 1));
            const int ascent = text_.Ascent();
            for (std::size_t i = 0; i < lineList->size(); ++i)
                text_.Draw(w, gc.get(), kPad + 1, kPad + 1 + ascent + lineHeight * static_cast<int>(i), (*lineList)[i]);
        });
    x_.SetWindowType(win.get(), x_.atoms().typeTooltip);
    XMapRaised(x_.display(), win.get());
    XFlush(x_.display());
    return win;
}

void Popups::ShowHint(Point at, const std::string& text) {
    HideHint();
    hintLines_ = SplitLines(text);
    hint_ = MakeTextPopup(at, hintLines_, MonitorAt(x_, at).monitor);
}

void Popups::HideHint() { Close(hint_); }

}  // namespace wendrel::plat::x11
