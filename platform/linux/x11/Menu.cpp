// The pop-up menu: a small override-redirect window of our own with the
// pointer and keyboard grabbed while it is open, run by its own modal loop
// that keeps dispatching every other message (timers, tray notifications)
// meanwhile.  Either button chooses an item; a click elsewhere or Escape
// closes it with no choice; arrows and Enter work as in any menu.
#include "platform/linux/x11/Popups.h"

#include "platform/linux/x11/Monitors.h"
#include "platform/linux/x11/PopupLayout.h"
#include "platform/linux/x11/ScaledSurface.h"

#include <X11/keysym.h>

#include <algorithm>

namespace wendrel::plat::x11 {

namespace {
constexpr std::uint32_t kFrame = 0x979797;
}  // namespace

std::uint32_t Popups::TrackMenu(const std::vector<MenuEntry>& entries, Point at) {
    if (entries.empty() || menuOpen_) return 0;
    Display* d = x_.display();
    const int ascent = text_.Ascent();

    // Laid out and drawn at 1x, shown at the desktop's scale as the menu
    // opens; placed on the pointer's monitor by its scaled size.
    const MonitorArea area = MonitorAt(x_, at);
    std::vector<int> captionWidths;
    for (const auto& e : entries) captionWidths.push_back(e.IsSeparator() ? 0 : text_.Width(e.caption));
    const MenuLayout layout = LayoutMenu(entries, captionWidths, text_.LineHeight(), Scale::FromDpi(area.dpi));
    const int itemHeight = layout.itemHeight;
    const std::vector<int>& tops = layout.tops;
    const int width = layout.size1x.x, height = layout.size1x.y;
    const Point size = layout.Size();
    const Point place = PlaceMenu(at, size, area.monitor);

    int hot = -1;
    bool done = false, armed = false;
    std::uint32_t result = 0;
    auto itemAt = [&](int px, int py) { return layout.ItemAt({px, py}); };
    XWindow menu;
    auto draw = [&] {
        ScaledSurface surface(x_, width, height, layout.scale);
        const Drawable c = surface.canvas();
        GC gc = surface.gc();
        XSetForeground(d, gc, x_.Pixel(0xF0F0F0));
        XFillRectangle(d, c, gc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSetForeground(d, gc, x_.Pixel(kFrame));
        XDrawRectangle(d, c, gc, 0, 0, static_cast<unsigned>(width - 1), static_cast<unsigned>(height - 1));
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].IsSeparator()) {
                XSetForeground(d, gc, x_.Pixel(0xD7D7D7));
                const int ly = tops[i] + MenuLayout::kSeparatorHeight / 2;
                XDrawLine(d, c, gc, MenuLayout::kTextLeft - 2, ly, width - 4, ly);
                continue;
            }
            const bool isHot = static_cast<int>(i) == hot;
            if (isHot) {
                XSetForeground(d, gc, x_.Pixel(0x3399FF));
                XFillRectangle(d, c, gc, 2, tops[i], static_cast<unsigned>(width - 4),
                               static_cast<unsigned>(itemHeight));
            }
            XSetForeground(d, gc, x_.Pixel(isHot ? 0xFFFFFF : 0x000000));
            text_.Draw(c, gc, MenuLayout::kTextLeft, tops[i] + (itemHeight + ascent) / 2 - 1, entries[i].caption);
        }
        surface.PutOn(menu.get(), kFrame);
    };
    auto setHot = [&](int i) {
        if (i == hot) return;
        hot = i;
        draw();
    };
    auto step = [&](int dir) {
        const int n = static_cast<int>(entries.size());
        int i = hot;
        for (int k = 0; k < n; ++k) {
            i = i < 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
            if (!entries[static_cast<std::size_t>(i)].IsSeparator()) break;
        }
        setHot(i);
    };
    auto choose = [&](int i) {
        if (i < 0) return;
        result = entries[static_cast<std::size_t>(i)].command;
        done = true;
    };

    menu = MakeWindow(
        place.x, place.y, size.x, size.y,
        ExposureMask | PointerMotionMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask | LeaveWindowMask,
        [&](XEvent& ev) {
            switch (ev.type) {
            case Expose:
                if (ev.xexpose.count == 0) draw();
                break;
            case MotionNotify: {
                const int i = itemAt(ev.xmotion.x, ev.xmotion.y);
                // Dragging onto an item and letting go chooses it.
                if (i >= 0 && i != hot) armed = true;
                setHot(i);
                break;
            }
            case LeaveNotify: setHot(-1); break;
            case ButtonPress:
                if (ev.xbutton.button > Button3) break;
                if (!layout.Contains({ev.xbutton.x, ev.xbutton.y}))
                    done = true;  // a click elsewhere closes the menu
                else
                    armed = true;
                break;
            case ButtonRelease:
                // The release of the click that opened the menu chooses nothing.
                if (ev.xbutton.button <= Button3 && armed) choose(itemAt(ev.xbutton.x, ev.xbutton.y));
                break;
            case KeyPress: {
                // Our keyboard grab hides the hot keys' passive grabs;
                // they work in an open menu all the same.
                keys_(ev.xkey);
                const KeySym sym = XLookupKeysym(&ev.xkey, 0);
                if (sym == XK_Escape)
                    done = true;
                else if (sym == XK_Up || sym == XK_KP_Up)
                    step(-1);
                else if (sym == XK_Down || sym == XK_KP_Down)
                    step(1);
                else if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space)
                    choose(hot);
                break;
            }
            default: break;
            }
        });
    const Window w = menu.get();
    // For a compositor, and for whoever looks for the menu on screen.
    x_.SetWindowType(w, x_.atoms().typePopupMenu);
    XMapRaised(d, w);
    // The grabs fail while the window is not yet viewable; wait for that.
    XSync(d, False);
    for (int tries = 0; tries < 50; ++tries) {
        if (XGrabPointer(d, w, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask | LeaveWindowMask,
                         GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess)
            break;
        XSync(d, False);
    }
    XGrabKeyboard(d, w, False, GrabModeAsync, GrabModeAsync, CurrentTime);

    // The loop sees `done` the moment an event handler above sets it.
    menuOpen_ = true;
    port_.RunModal([&] { return done; });
    menuOpen_ = false;

    XUngrabPointer(d, CurrentTime);
    XUngrabKeyboard(d, CurrentTime);
    Close(menu);  // the grabs end now, not at our next request
    return result;
}

}  // namespace wendrel::plat::x11
