// Our windows (see Windows.h).
#include "platform/linux/x11/Windows.h"

#include "platform/linux/x11/Input.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace wendrel::plat::x11 {

namespace {

// X carries window positions as 16-bit values; the layer may park a window
// far off-screen, which stays off-screen once clamped.
int ClampPos(std::int32_t v) { return std::clamp<std::int32_t>(v, SHRT_MIN, SHRT_MAX); }
// X refuses a width or height of 0 with BadValue, so an empty or inverted rectangle still asks for
// 1 pixel: 0 and -5 both become 1.
unsigned ClampSize(std::int32_t v) { return static_cast<unsigned>(std::clamp<std::int32_t>(v, 1, 32767)); }

}  // namespace

// The pointer is to a record allocated on its own, so it outlasts additions to windows_; Destroy
// of that handle ends it. Null for an unknown handle, which callers take as nothing to do.
NativeWindows::Record* NativeWindows::Find(Handle h) {
    const auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : it->second.get();
}

const NativeWindows::Record* NativeWindows::Find(Handle h) const {
    const auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : it->second.get();
}

Handle NativeWindows::FindByXWindow(Window w) const {
    // A record that was never realized has no X window, so 0 must not be looked up among them.
    if (w == 0) return 0;
    for (const auto& [h, win] : windows_)
        if (win->xwin.get() == w) return h;
    return 0;
}

Handle NativeWindows::Create(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style,
                             Handle owner) {
    auto w = std::make_unique<Record>();
    w->kind = kind;
    w->title = title;
    w->bounds = bounds;
    w->style = style;
    w->owner = owner;
    // Only a Form gets an X window. A record of another kind still has a handle, can be shown and
    // activated, and can receive messages, which is why the methods below test xwin before they
    // call X.
    if (kind == WindowKind::Form) Realize(*w);
    const Handle h = nextHandle_++;
    windows_.emplace(h, std::move(w));
    return h;
}

void NativeWindows::Realize(Record& w) {
    Display* d = x_.display();
    const Atoms& atoms = x_.atoms();
    XSetWindowAttributes a{};
    // The window manager neither places nor maps such a window, so the requests made in Show and
    // SetBounds take effect as they stand.
    a.override_redirect = True;
    a.background_pixmap = None;  // we paint every pixel; no flash of a background
    a.border_pixel = 0;
    a.event_mask =
        ExposureMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | ButtonPressMask | ButtonReleaseMask;
    const Window xw = XCreateWindow(d, x_.root(), ClampPos(w.bounds.left), ClampPos(w.bounds.top),
                                    ClampSize(w.bounds.right - w.bounds.left),
                                    ClampSize(w.bounds.bottom - w.bounds.top), 0, x_.depth(), InputOutput, x_.visual(),
                                    CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask, &a);
    w.xwin = XWindow(d, xw);

    x_.SetIdentity(xw, &w.title);
    Atom deleteWindow = atoms.wmDeleteWindow;
    XSetWMProtocols(d, xw, &deleteWindow, 1);
    // What a window manager or compositor is told about the window, for the
    // ones that look at override-redirect windows at all.
    x_.SetWindowType(xw, atoms.typeUtility);
    // Xlib takes 32-bit property items as an array of long, even where long has 64 bits. Three
    // places hold the most that can be added: above, skip taskbar, skip pager.
    long states[3];
    int n = 0;
    if (w.style.topmost) states[n++] = static_cast<long>(atoms.stateAbove);
    states[n++] = static_cast<long>(atoms.stateSkipTaskbar);
    states[n++] = static_cast<long>(atoms.stateSkipPager);
    XChangeProperty(d, xw, atoms.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), n);
    if (w.style.layered) {
        // Scales 0..255 to the property's full 32 bits: 255 gives 0xFFFFFFFF and 128 gives
        // 0x80808080. The product needs the 64-bit constant, since it outgrows 32 bits before the
        // division.
        const long opacity = static_cast<long>(0xFFFFFFFFull * w.style.opacity / 255);
        XChangeProperty(d, xw, atoms.netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&opacity), 1);
    }
}

void NativeWindows::Destroy(Handle window) {
    Record* w = Find(window);
    if (!w) return;
    // The roles held by the handle are cleared before the record goes, so none of them names a
    // window that Find no longer knows. Unlike hiding, this sends no kMsgActivate. Forget needs
    // the X window's id and so must come before the erase.
    if (active_ == window) active_ = 0;
    if (focus_ == window) focus_ = 0;
    if (wheelCapture_ == window) wheelCapture_ = 0;
    pointer_.Forget(w->xwin.get());
    windows_.erase(window);
}

void NativeWindows::Activate(Handle h) {
    if (active_ == h) return;
    const Handle previous = active_;
    // Set before either message goes out, so a handler that activates h again returns at once.
    // Going from window 3 to 5, window 3 is sent 0 with 5, then 5 is sent 1 with 3; with no
    // previous window only the second is sent.
    active_ = h;
    if (previous) port_.Send(previous, kMsgActivate, 0, static_cast<std::intptr_t>(h));
    port_.Send(h, kMsgActivate, 1, static_cast<std::intptr_t>(previous));
}

void NativeWindows::Show(Handle window, ShowCommand command) {
    Record* w = Find(window);
    if (!w) return;
    Display* d = x_.display();
    if (command == ShowCommand::Hide) {
        // Hiding twice does nothing the second time, so the window is not told again that it lost
        // activation.
        if (!w->visible) return;
        w->visible = false;
        pointer_.Forget(w->xwin.get());
        if (wheelCapture_ == window) wheelCapture_ = 0;
        if (w->xwin) XUnmapWindow(d, w->xwin.get());
        if (active_ == window) {
            active_ = 0;
            // The handler may change or destroy windows, so w is not used after this; the loop
            // below reads windows_ afresh.
            port_.Send(window, kMsgActivate, 0, 0);
        }
        // Once no window of ours shows, the hidden application window cannot
        // stay the foreground window either.
        bool anyShown = false;
        // Only records with an X window count: one without may be marked visible, yet nothing of
        // it is on the screen. The activation it held is dropped without a message.
        for (const auto& [h, other] : windows_) anyShown = anyShown || (other->xwin && other->visible);
        if (!anyShown) active_ = 0;
        return;
    }
    const bool wasVisible = w->visible;
    w->visible = true;
    if (w->xwin) {
        if (!wasVisible)
            XMapRaised(d, w->xwin.get());
        else
            XRaiseWindow(d, w->xwin.get());
    }
    // A Utility window is shown without taking activation from the window that has it;
    // MakeForeground can still give it.
    if (command == ShowCommand::Normal && w->kind != WindowKind::Utility) Activate(window);
}

bool NativeWindows::IsVisible(Handle window) const {
    const Record* w = Find(window);
    return w && w->visible;
}

void NativeWindows::SetBounds(Handle window, Rect bounds) {
    Record* w = Find(window);
    if (!w) return;
    // The record keeps the bounds as given; only the request to X is clamped.
    w->bounds = bounds;
    if (w->xwin)
        XMoveResizeWindow(x_.display(), w->xwin.get(), ClampPos(bounds.left), ClampPos(bounds.top),
                          ClampSize(bounds.right - bounds.left), ClampSize(bounds.bottom - bounds.top));
}

void NativeWindows::SetTitle(Handle window, const std::string& title) {
    Record* w = Find(window);
    if (!w) return;
    w->title = title;
    if (w->xwin) x_.SetTitle(w->xwin.get(), title);
}

// Without the SHAPE extension (no server of today lacks it) the window
// stays a rectangle, as a refused window region leaves it on Win32.
bool NativeWindows::SetShape(Handle window, const Shape* shape, bool redraw) {
    Record* w = Find(window);
    if (!w || !w->xwin || !x_.ShapeAvailable()) return false;
    Display* d = x_.display();
    if (!shape) {
        // Setting the mask None removes the shape, and the window is its full rectangle again.
        XShapeCombineMask(d, w->xwin.get(), ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        rects.reserve(shape->rects.size());
        for (const Rect& r : shape->rects) {
            // Empty rectangles must go before ClampSize sees them: one from left 10 to right 10
            // would come out 1 pixel wide and show as a line.
            if (r.right <= r.left || r.bottom <= r.top) continue;
            rects.push_back(XRectangle{static_cast<short>(ClampPos(r.left)), static_cast<short>(ClampPos(r.top)),
                                       static_cast<unsigned short>(ClampSize(r.right - r.left)),
                                       static_cast<unsigned short>(ClampSize(r.bottom - r.top))});
        }
        // An empty list is not the same as a null shape: it leaves the window no area at all.
        // Unsorted claims nothing about the rectangles' order, which X would otherwise be free to
        // rely on.
        XShapeCombineRectangles(d, w->xwin.get(), ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, Unsorted);
    }
    if (redraw && w->visible) port_.PostOnce(window, kMsgPaint);
    return true;
}

// A hidden window shows nothing: X asks for its pixels (Expose) once it is
// mapped, and the layer presents them again then.
void NativeWindows::Present(Handle window, const PixelView& surface, Rect changed) {
    const Record* w = Find(window);
    if (!w || !w->xwin || !w->visible || !surface.pixels || surface.width <= 0 || surface.height <= 0) return;
    // The surface and the window share one origin, so the corner of the changed area serves both
    // as the place read from and the place drawn to.
    PutPixels(x_.display(), w->xwin.get(), x_.rootGc(), x_.pixelFormat(), surface.pixels, surface.width, surface.height,
              changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top, changed.left,
              changed.top);
}

void NativeWindows::SetFocus(Handle window) {
    // This is a record of the layer's own; no input focus is asked of X. An unknown handle leaves
    // the focus where it was.
    if (Find(window)) focus_ = window;
}

bool NativeWindows::MakeForeground(Handle window) {
    if (!Find(window)) return false;
    Activate(window);
    return true;
}

void NativeWindows::CaptureWheel(Handle window) {
    const Record* w = Find(window);
    // A hidden window cannot take the wheel, and hiding or destroying the holder releases it. A
    // refused call leaves an earlier capture in place.
    if (w && w->visible) wheelCapture_ = window;
}

void NativeWindows::HandleEvent(Handle h, XEvent& ev) {
    switch (ev.type) {
    case Expose:
        // The layer keeps the pixels: an area X lost is asked of it again,
        // one kMsgPaint at a time.
        if (ev.xexpose.count == 0) port_.PostOnce(h, kMsgPaint);
        break;
    case MotionNotify: port_.Post(h, kMsgMouseMove, 0, PackPoint(ev.xmotion.x, ev.xmotion.y)); break;
    case LeaveNotify:
        // A grab starting or ending also makes leave events, with another mode, though the pointer
        // has not moved off the window.
        if (ev.xcrossing.mode == NotifyNormal) port_.Post(h, kMsgMouseLeave, 0, 0);
        break;
    case ButtonPress:
    case ButtonRelease: {
        const unsigned b = ev.xbutton.button;
        if (const int delta = WheelDelta(b); delta != 0) {
            // X reports a wheel notch as a press and a release of a button; counting both would
            // scroll twice. The point is on the screen here, while moves and clicks carry the
            // window's own coordinates.
            if (ev.type == ButtonPress)
                port_.Post(h, kMsgMouseWheel, PackWheel(delta), PackPoint(ev.xbutton.x_root, ev.xbutton.y_root));
            break;
        }
        if (const std::uint32_t m = ButtonMessage(b, ev.type == ButtonPress ? ButtonAction::Down : ButtonAction::Up))
            port_.Post(h, m, 0, PackPoint(ev.xbutton.x, ev.xbutton.y));
        break;
    }
    case ClientMessage:
        // The close button only asks: the window stays until whoever handles kMsgClose destroys or
        // hides it.
        if (ev.xclient.message_type == x_.atoms().wmProtocols &&
            static_cast<Atom>(ev.xclient.data.l[0]) == x_.atoms().wmDeleteWindow)
            port_.Post(h, kMsgClose, 0, 0);
        break;
    default: break;
    }
}

}  // namespace wendrel::plat::x11
