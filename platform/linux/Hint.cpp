// The hint (tooltip) window: one small override-redirect window with a
// border and the text's lines, placed at the point the window layer gives.
#include "platform/linux/LinuxPlatform.h"

#include <X11/Xatom.h>

#include <algorithm>

namespace wendrel::plat::x11 {

namespace {
// Kept as 0x00RRGGBB, so it goes through Pixel() before X sees it.
constexpr std::uint32_t kHintBack = 0xFFFFE1;  // the usual tooltip yellow
constexpr int kPad = 3;
}  // namespace

// Makes the window but leaves it unmapped, so the caller can set properties before it shows. Being
// override-redirect, it is neither placed nor framed by the window manager.
XWindow LinuxPlatform::MakePopupWindow(int x, int y, int width, int height, long events,
                                       std::function<void(XEvent&)> handler) {
    Display* d = dpy_.get();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = Pixel(0xF0F0F0);
    a.border_pixel = Pixel(0x000000);
    a.event_mask = events;
    a.save_under = True;
    // X refuses a window with a zero side, hence the minimum of 1. The border width is 0: any
    // visible frame has to be drawn by the handler.
    const Window w = XCreateWindow(d, root_, x, y, static_cast<unsigned>(std::max(width, 1)),
                                   static_cast<unsigned>(std::max(height, 1)), 0, depth_, InputOutput, visual_,
                                   CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWEventMask | CWSaveUnder, &a);
    XClassHint cls{const_cast<char*>("wendrel"), const_cast<char*>("Wendrel")};
    XSetClassHint(d, w, &cls);
    // The handler is keyed by the window's id and does not go away with the returned XWindow;
    // whoever drops the window erases the entry too, as HideHintWindow does.
    popupHandlers_[w] = std::move(handler);
    return XWindow(d, w);
}

// Each side adds kPad and one pixel of frame: two lines of height 13, the widest 100, give 100 + 6
// + 2 = 108 by 26 + 6 + 2 = 34.
Point LinuxPlatform::TextPopupSize(const std::vector<std::string>& lines) {
    XFontStruct* f = Font();
    const int lineHeight = f ? f->ascent + f->descent : 13;
    int width = 0;
    for (const auto& line : lines) width = std::max(width, TextWidth(line));
    return {width + 2 * kPad + 2, lineHeight * static_cast<int>(lines.size()) + 2 * kPad + 2};
}

// The handler keeps a pointer to `lines`, not a copy, so the vector must stay alive and in place
// for as long as the handler is registered.
XWindow LinuxPlatform::MakeTextPopup(Point at, const std::vector<std::string>& lines) {
    XFontStruct* f = Font();
    const int lineHeight = f ? f->ascent + f->descent : 13;
    const Point size = TextPopupSize(lines);
    const int width = size.x;
    const int height = size.y;
    // Pushes the popup back on screen: 108 wide at x 1900 of 1920 starts at 1812. The inner max
    // keeps the upper bound from going below 0, which std::clamp does not allow; a popup wider
    // than the screen starts at 0.
    const int x = std::clamp(at.x, 0, std::max(0, ScreenWidth() - width));
    const int y = std::clamp(at.y, 0, std::max(0, ScreenHeight() - height));
    // The handler finds its window and lines through the event, so the
    // caller may keep both wherever it likes.
    const std::vector<std::string>* text = &lines;
    XWindow win =
        MakePopupWindow(x, y, width, height, ExposureMask, [this, text, width, height, lineHeight](XEvent& ev) {
            // A count above 0 means more Expose events follow; the whole window is painted once,
            // on the last.
            if (ev.type != Expose || ev.xexpose.count != 0) return;
            Display* d = dpy_.get();
            const Window w = ev.xexpose.window;
            XGc gc(d, w);
            XSetForeground(d, gc.get(), Pixel(kHintBack));
            XFillRectangle(d, w, gc.get(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
            XSetForeground(d, gc.get(), Pixel(0x000000));
            // XDrawRectangle covers one pixel more than the size it is given, so the right and
            // bottom edges need the -1 to stay inside.
            XDrawRectangle(d, w, gc.get(), 0, 0, static_cast<unsigned>(width - 1), static_cast<unsigned>(height - 1));
            const int ascent = Font() ? Font()->ascent : 10;
            for (std::size_t i = 0; i < text->size(); ++i)
                DrawText(w, gc.get(), kPad + 1, kPad + 1 + ascent + lineHeight * static_cast<int>(i), (*text)[i]);
        });
    // Xlib takes format 32 data as an array of long, even where long has 64 bits.
    const long type = static_cast<long>(atoms_.typeTooltip);
    XChangeProperty(dpy_.get(), win.get(), atoms_.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    XMapRaised(dpy_.get(), win.get());
    XFlush(dpy_.get());
    return win;
}

// The old popup goes first, because its handler points into hintLines_, which is replaced next.
// The lines are stored before the window is made for the same reason.
void LinuxPlatform::ShowHintWindow(Point screenPos, const std::string& text) {
    HideHintWindow();
    hintLines_ = SplitLines(text);
    hint_ = MakeTextPopup(screenPos, hintLines_);
}

void LinuxPlatform::HideHintWindow() {
    if (!hint_) return;
    // The id is the map's key, so the entry is erased while hint_ still holds it.
    popupHandlers_.erase(hint_.get());
    hint_.Reset();
    XFlush(dpy_.get());
}

}  // namespace wendrel::plat::x11
