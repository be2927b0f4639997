// The message box: a small dialog window of our own with the text's lines,
// an information sign and one OK button, run by its own modal loop that
// keeps dispatching every other message meanwhile.  Enter, Space or Escape,
// a click on OK, or the window manager's close button end it.
#include "platform/linux/x11/Popups.h"

#include "platform/linux/x11/Monitors.h"
#include "platform/linux/x11/PopupPaint.h"
#include "platform/linux/x11/ScaledSurface.h"
#include "platform/linux/x11/WindowIcon.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace wendrel::plat::x11 {

namespace {
constexpr int kIdOk = 1;
}  // namespace

int Popups::ShowMessageBox(const std::string& text, const std::string& caption, std::uint32_t flags) {
    Display* d = x_.display();
    const Atoms& atoms = x_.atoms();
    const std::vector<std::string> lines = SplitLines(text);
    const bool withIcon = (flags & kMbIconInformation) != 0;

    // Laid out and drawn at the desktop's scale as the box opens (at 1x and
    // multiplied in the core font), centred on the pointer's monitor by its
    // size.
    const MonitorArea area = MonitorAt(x_, PointerOnScreen(x_));
    const Scale scale = Scale::FromDpi(area.dpi);
    const std::shared_ptr<PopupText> kept = TextAt(scale);
    PopupText& font = *kept;
    const PopupScale ps = ScaleOf(font, scale);
    double textWidth = font.Width(caption);
    for (const auto& line : lines) textWidth = std::max(textWidth, font.Width(line));
    const double okWidth = font.Width("OK");
    const BoxLayout layout = LayoutBox(textWidth, static_cast<int>(lines.size()), okWidth, withIcon, ps);
    const Rect button = layout.button;
    const Point size = layout.Size();
    auto baseline = [&](double top, double height) {
        return static_cast<int>(std::lround(top + (height - ps.text.Height()) / 2 + ps.text.ascent));
    };

    bool done = false, pressed = false;
    XWindow box;
    auto draw = [&] {
        ScaledSurface surface(x_, layout.drawn, layout.multiply, 0xF0F0F0);
        Picture& c = surface.canvas();
        if (withIcon) PaintInformationSign(c, layout.icon);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const double top = layout.textTop + layout.lineStep * static_cast<double>(i);
            font.Draw(c, layout.textLeft, baseline(top, layout.lineStep), lines[i], 0x000000);
        }
        FillRect(c, button, pressed ? 0xCCE4F7 : 0xE1E1E1);
        FrameRect(c, button, layout.hairline, 0x0078D7);
        font.Draw(c, button.left + (button.right - button.left - okWidth) / 2,
                  baseline(button.top, button.bottom - button.top), "OK", 0x000000);
        surface.PutOn(box.get());
    };
    auto onButton = [&](int px, int py) { return layout.OnButton({px, py}); };

    // A dialog the window manager frames and titles; without one it still
    // shows, centred on the pointer's monitor, and takes the keyboard itself.
    XSetWindowAttributes a{};
    a.background_pixel = x_.Pixel(0xF0F0F0);
    a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | StructureNotifyMask;
    const Rect m = area.monitor;
    const int x = m.left + std::max(0, (m.right - m.left - size.x) / 2);
    const int y = m.top + std::max(0, (m.bottom - m.top - size.y) / 2);
    box = XWindow(d, XCreateWindow(d, x_.root(), x, y, static_cast<unsigned>(size.x), static_cast<unsigned>(size.y), 0,
                                   x_.depth(), InputOutput, x_.visual(), CWBackPixel | CWEventMask, &a));
    const Window w = box.get();
    x_.SetIdentity(w, &caption);
    // The task bar's button and the title bar show the program's own icon,
    // not the desktop's generic one.
    if (appIconValue_.empty()) appIconValue_ = WindowIconValue(appIcon_);
    SetWindowIcon(x_, w, appIconValue_);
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
    hints.min_width = hints.max_width = size.x;
    hints.min_height = hints.max_height = size.y;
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
