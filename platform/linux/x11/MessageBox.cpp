// The message box: a small dialog window of our own with the text's lines,
// an information sign and one OK button, run by its own modal loop that
// keeps dispatching every other message meanwhile.  Enter, Space or Escape,
// a click on OK, or the window manager's close button end it.
#include "platform/linux/x11/Popups.h"

#include "platform/linux/x11/Monitors.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>

namespace wendrel::plat::x11 {

namespace {

constexpr int kMargin = 14;
constexpr int kIcon = 32;
constexpr int kButtonWidth = 75, kButtonHeight = 23;
constexpr int kIdOk = 1;

}  // namespace

int Popups::ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags) {
    Display* d = x_.display();
    const Atoms& atoms = x_.atoms();
    const std::vector<std::string> lines = SplitLines(text);
    const int ascent = text_.Ascent();
    const int lineHeight = text_.LineHeight() + 2;
    const bool withIcon = (flags & kMbIconInformation) != 0;

    int textWidth = text_.Width(caption);
    for (const auto& line : lines) textWidth = std::max(textWidth, text_.Width(line));
    const int textLeft = kMargin + (withIcon ? kIcon + kMargin : 0);
    const int textHeight = lineHeight * static_cast<int>(lines.size());
    const int bodyHeight = std::max(textHeight, withIcon ? kIcon : 0);
    const int width = std::max(textLeft + textWidth + kMargin, kButtonWidth + 2 * kMargin + 60);
    const int height = kMargin + bodyHeight + kMargin + kButtonHeight + kMargin;
    const int bx = (width - kButtonWidth) / 2, by = height - kMargin - kButtonHeight;

    bool done = false, pressed = false;
    XWindow box;
    auto draw = [&] {
        const Window w = box.get();
        XGc gc(d, w);
        XSetForeground(d, gc.get(), x_.Pixel(0xF0F0F0));
        XFillRectangle(d, w, gc.get(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (withIcon) {
            XSetForeground(d, gc.get(), x_.Pixel(0x1C5FC8));
            XFillArc(d, w, gc.get(), kMargin, kMargin, kIcon, kIcon, 0, 360 * 64);
            XSetForeground(d, gc.get(), x_.Pixel(0xFFFFFF));
            XFillRectangle(d, w, gc.get(), kMargin + 14, kMargin + 6, 4, 4);
            XFillRectangle(d, w, gc.get(), kMargin + 14, kMargin + 13, 4, 13);
        }
        XSetForeground(d, gc.get(), x_.Pixel(0x000000));
        const int top = kMargin + (bodyHeight - textHeight) / 2;
        for (std::size_t i = 0; i < lines.size(); ++i)
            text_.Draw(w, gc.get(), textLeft, top + ascent + lineHeight * static_cast<int>(i), lines[i]);
        XSetForeground(d, gc.get(), x_.Pixel(pressed ? 0xCCE4F7 : 0xE1E1E1));
        XFillRectangle(d, w, gc.get(), bx, by, kButtonWidth, kButtonHeight);
        XSetForeground(d, gc.get(), x_.Pixel(0x0078D7));
        XDrawRectangle(d, w, gc.get(), bx, by, kButtonWidth - 1, kButtonHeight - 1);
        XSetForeground(d, gc.get(), x_.Pixel(0x000000));
        text_.Draw(w, gc.get(), bx + (kButtonWidth - text_.Width("OK")) / 2, by + (kButtonHeight + ascent) / 2 - 1,
                   "OK");
    };
    auto onButton = [&](int x, int y) { return x >= bx && x < bx + kButtonWidth && y >= by && y < by + kButtonHeight; };

    // A dialog the window manager frames and titles; without one it still
    // shows, centred on the pointer's monitor, and takes the keyboard itself.
    XSetWindowAttributes a{};
    a.background_pixel = x_.Pixel(0xF0F0F0);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
    const Rect m = MonitorAt(x_, PointerOnScreen(x_)).monitor;
    const int x = m.left + std::max(0, (m.right - m.left - width) / 2);
    const int y = m.top + std::max(0, (m.bottom - m.top - height) / 2);
    box = XWindow(d, XCreateWindow(d, x_.root(), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                                   x_.depth(), InputOutput, x_.visual(), CWBackPixel | CWEventMask, &a));
    const Window w = box.get();
    x_.SetIdentity(w, &caption);
    Atom deleteWindow = atoms.wmDeleteWindow;
    XSetWMProtocols(d, w, &deleteWindow, 1);
    x_.SetWindowType(w, atoms.typeDialog);
    const long state[2] = {static_cast<long>(atoms.stateAbove), static_cast<long>(atoms.stateModal)};
    XChangeProperty(d, w, atoms.netWmState, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(state),
                    2);
    XSizeHints hints{};
    hints.flags = PPosition | PMinSize | PMaxSize;
    hints.x = x;
    hints.y = y;
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    XSetWMNormalHints(d, w, &hints);
    XWMHints wm{};
    wm.flags = InputHint;
    wm.input = True;
    XSetWMHints(d, w, &wm);

    handlers_[w] = [&](XEvent& ev) {
        switch (ev.type) {
        case Expose:
            if (ev.xexpose.count == 0) draw();
            break;
        case MapNotify: XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime); break;
        case ButtonPress:
            if (ev.xbutton.button == Button1 && onButton(ev.xbutton.x, ev.xbutton.y)) {
                pressed = true;
                draw();
            }
            break;
        case ButtonRelease:
            if (ev.xbutton.button == Button1 && pressed) {
                pressed = false;
                draw();
                if (onButton(ev.xbutton.x, ev.xbutton.y)) done = true;
            }
            break;
        case KeyPress: {
            const KeySym sym = XLookupKeysym(&ev.xkey, 0);
            if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space || sym == XK_Escape) done = true;
            break;
        }
        case ClientMessage:
            if (ev.xclient.message_type == atoms.wmProtocols &&
                static_cast<Atom>(ev.xclient.data.l[0]) == atoms.wmDeleteWindow)
                done = true;
            break;
        default: break;
        }
    };
    XMapRaised(d, w);
    XFlush(d);

    port_.RunModal([&] { return done; });

    Close(box);
    return kIdOk;
}

}  // namespace wendrel::plat::x11
