// The pop-up menu: a small override-redirect window of our own with the
// pointer and keyboard grabbed while it is open, run by its own modal loop
// that keeps dispatching every other message (timers, tray notifications)
// meanwhile.  Either button chooses an item; a click elsewhere or Escape
// closes it with no choice; arrows and Enter work as in any menu.
#include "platform/linux/x11/Popups.h"

#include "platform/linux/x11/Monitors.h"
#include "platform/linux/x11/PopupPaint.h"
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

    // Laid out and drawn at the desktop's scale as the menu opens (at 1x
    // and multiplied in the core font); placed on the pointer's monitor by
    // its size.
    const MonitorArea area = MonitorAt(x_, at);
    const Scale scale = Scale::FromDpi(area.dpi);
    const std::shared_ptr<PopupText> kept = TextAt(scale);
    PopupText& text = *kept;
    const PopupScale ps = ScaleOf(text, scale);
    std::vector<double> captionWidths;
    for (const auto& e : entries) captionWidths.push_back(e.IsSeparator() ? 0 : text.Width(e.caption));
    const MenuLayout layout = LayoutMenu(entries, captionWidths, ps);
    const int width = layout.drawn.x, height = layout.drawn.y;
    const int hair = layout.hairline;
    const Point size = layout.Size();
    const Point place = PlaceMenu(at, size, area.monitor);

    int hot = -1;
    bool done = false, armed = false;
    std::uint32_t result = 0;
    auto itemAt = [&](int px, int py) { return layout.ItemAt({px, py}); };
    XWindow menu;
    auto draw = [&] {
        ScaledSurface surface(x_, layout.drawn, layout.multiply, 0xF0F0F0);
        Picture& c = surface.canvas();
        FrameRect(c, {0, 0, width, height}, hair, kFrame);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const int top = layout.Top(i), bottom = layout.Bottom(i);
            if (entries[i].IsSeparator()) {
                // A line across the middle of its band, from under the
                // captions to near the right edge.
                const int ly = (top + bottom - hair) / 2;
                FillRect(c, {layout.textLeft - 2 * hair, ly, width - 4 * hair, ly + hair}, 0xD7D7D7);
                continue;
            }
            const bool isHot = static_cast<int>(i) == hot;
            if (isHot) FillRect(c, {2 * hair, top, width - 2 * hair, bottom}, 0x3399FF);
            text.Draw(c, layout.textLeft, layout.Baseline(i, ps.text), entries[i].caption, isHot ? 0xFFFFFF : 0x000000);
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
