// Our windows: the hidden application window and utility windows exist only
// as records (nothing of them is ever on screen); the form is an X window,
// override-redirect so that it is frameless, on top and in no taskbar or
// pager without a window manager's help, shaped with XShape and given its
// opacity through _NET_WM_WINDOW_OPACITY for a compositing manager.  Pixels
// go from the window layer's buffer to X through XPutImage; an area X loses
// (Expose) is asked of the layer again with kMsgPaint, so no second copy of
// the window's pixels is kept here.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/Pixels.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace wendrel::plat::x11 {

namespace {

// X carries window positions as 16-bit values; the layer may park a window
// far off-screen, which stays off-screen once clamped.
int ClampPos(std::int32_t v) { return std::clamp<std::int32_t>(v, SHRT_MIN, SHRT_MAX); }
unsigned ClampSize(std::int32_t v) { return static_cast<unsigned>(std::clamp<std::int32_t>(v, 1, 32767)); }

}  // namespace

LinuxPlatform::NativeWindow* LinuxPlatform::Find(Handle h) {
    const auto it = windows_.find(h);
    return it == windows_.end() ? nullptr : it->second.get();
}

Handle LinuxPlatform::FindByXWindow(Window w) const {
    for (const auto& [h, win] : windows_)
        if (win->xwin.get() == w) return h;
    return 0;
}

Handle LinuxPlatform::CreateNativeWindow(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style,
                                         Handle owner) {
    auto w = std::make_unique<NativeWindow>();
    w->kind = kind;
    w->title = title;
    w->bounds = bounds;
    w->style = style;
    w->owner = owner;
    if (kind == WindowKind::Form) RealizeForm(*w);
    const Handle h = nextHandle_++;
    windows_.emplace(h, std::move(w));
    return h;
}

void LinuxPlatform::RealizeForm(NativeWindow& w) {
    Display* d = dpy_.get();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;  // we paint every pixel; no flash of a background
    a.border_pixel = 0;
    a.event_mask =
        ExposureMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | ButtonPressMask | ButtonReleaseMask;
    const Window xw =
        XCreateWindow(d, root_, ClampPos(w.bounds.left), ClampPos(w.bounds.top),
                      ClampSize(w.bounds.right - w.bounds.left), ClampSize(w.bounds.bottom - w.bounds.top), 0, depth_,
                      InputOutput, visual_, CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWEventMask, &a);
    w.xwin = XWindow(d, xw);

    XClassHint cls{const_cast<char*>("wendrel"), const_cast<char*>("Wendrel")};
    XSetClassHint(d, xw, &cls);
    XStoreName(d, xw, w.title.c_str());
    XChangeProperty(d, xw, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(w.title.data()), static_cast<int>(w.title.size()));
    XSetWMProtocols(d, xw, &atoms_.wmDeleteWindow, 1);
    // What a window manager or compositor is told about the window, for the
    // ones that look at override-redirect windows at all.
    const long type = static_cast<long>(atoms_.typeUtility);
    XChangeProperty(d, xw, atoms_.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&type), 1);
    long states[3];
    int n = 0;
    if (w.style.topmost) states[n++] = static_cast<long>(atoms_.stateAbove);
    states[n++] = static_cast<long>(atoms_.stateSkipTaskbar);
    states[n++] = static_cast<long>(atoms_.stateSkipPager);
    XChangeProperty(d, xw, atoms_.netWmState, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), n);
    if (w.style.layered) {
        const long opacity = static_cast<long>(0xFFFFFFFFull * w.style.opacity / 255);
        XChangeProperty(d, xw, atoms_.netWmWindowOpacity, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&opacity), 1);
    }
}

void LinuxPlatform::DestroyNativeWindow(Handle window) {
    NativeWindow* w = Find(window);
    if (!w) return;
    if (active_ == window) active_ = 0;
    if (focus_ == window) focus_ = 0;
    if (wheelCapture_ == window) wheelCapture_ = 0;
    if (volumeWatcher_ == window) volumeWatcher_ = 0;
    if (w->xwin && w->xwin.get() == pointerIn_) pointerIn_ = 0;
    std::erase_if(timers_, [&](const Timer& t) { return t.window == window; });
    // Messages already posted to it die with it, as they do on Win32.
    std::erase_if(queue_, [&](const Message& m) { return m.window == window; });
    windows_.erase(window);
}

void LinuxPlatform::Activate(Handle h) {
    if (active_ == h) return;
    const Handle previous = active_;
    active_ = h;
    if (previous) SendMsg(previous, kMsgActivate, 0, static_cast<std::intptr_t>(h));
    SendMsg(h, kMsgActivate, 1, static_cast<std::intptr_t>(previous));
}

void LinuxPlatform::ShowNativeWindow(Handle window, ShowCommand command) {
    NativeWindow* w = Find(window);
    if (!w) return;
    Display* d = dpy_.get();
    if (command == ShowCommand::Hide) {
        if (!w->visible) return;
        w->visible = false;
        if (w->xwin && w->xwin.get() == pointerIn_) pointerIn_ = 0;
        if (wheelCapture_ == window) wheelCapture_ = 0;
        if (w->xwin) XUnmapWindow(d, w->xwin.get());
        if (active_ == window) {
            active_ = 0;
            SendMsg(window, kMsgActivate, 0, 0);
        }
        // Once no window of ours shows, the hidden application window cannot
        // stay the foreground window either.
        bool anyShown = false;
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
    if (command == ShowCommand::Normal && w->kind != WindowKind::Utility) Activate(window);
}

bool LinuxPlatform::IsNativeWindowVisible(Handle window) {
    const NativeWindow* w = Find(window);
    return w && w->visible;
}

void LinuxPlatform::SetNativeWindowBounds(Handle window, Rect bounds) {
    NativeWindow* w = Find(window);
    if (!w) return;
    w->bounds = bounds;
    if (w->xwin)
        XMoveResizeWindow(dpy_.get(), w->xwin.get(), ClampPos(bounds.left), ClampPos(bounds.top),
                          ClampSize(bounds.right - bounds.left), ClampSize(bounds.bottom - bounds.top));
}

void LinuxPlatform::SetNativeWindowTitle(Handle window, const std::string& title) {
    NativeWindow* w = Find(window);
    if (!w) return;
    w->title = title;
    if (w->xwin) {
        XStoreName(dpy_.get(), w->xwin.get(), title.c_str());
        XChangeProperty(dpy_.get(), w->xwin.get(), atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    }
}

bool LinuxPlatform::ShapeAvailable() {
    if (shapeSupport_ == ShapeSupport::Unknown) {
        int event = 0, error = 0;
        shapeSupport_ =
            XShapeQueryExtension(dpy_.get(), &event, &error) ? ShapeSupport::Available : ShapeSupport::Missing;
    }
    return shapeSupport_ == ShapeSupport::Available;
}

// Without the SHAPE extension (no server of today lacks it) the window
// stays a rectangle, as a refused window region leaves it on Win32.
bool LinuxPlatform::SetNativeWindowShape(Handle window, const Shape* shape, bool redraw) {
    NativeWindow* w = Find(window);
    if (!w || !w->xwin || !ShapeAvailable()) return false;
    Display* d = dpy_.get();
    if (!shape) {
        XShapeCombineMask(d, w->xwin.get(), ShapeBounding, 0, 0, None, ShapeSet);
    } else {
        std::vector<XRectangle> rects;
        rects.reserve(shape->rects.size());
        for (const Rect& r : shape->rects) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            rects.push_back(XRectangle{static_cast<short>(ClampPos(r.left)), static_cast<short>(ClampPos(r.top)),
                                       static_cast<unsigned short>(ClampSize(r.right - r.left)),
                                       static_cast<unsigned short>(ClampSize(r.bottom - r.top))});
        }
        XShapeCombineRectangles(d, w->xwin.get(), ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                                ShapeSet, Unsorted);
    }
    if (redraw && w->visible) RequestPaint(window);
    return true;
}

// A hidden window shows nothing: X asks for its pixels (Expose) once it is
// mapped, and the layer presents them again then.
void LinuxPlatform::Present(Handle window, const PixelView& surface, Rect changed) {
    const NativeWindow* w = Find(window);
    if (!w || !w->xwin || !w->visible || !surface.pixels || surface.width <= 0 || surface.height <= 0) return;
    PutPixels(dpy_.get(), w->xwin.get(), gc_.get(), pixelFormat_, surface.pixels, surface.width, surface.height,
              changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top, changed.left,
              changed.top);
}

void LinuxPlatform::RequestPaint(Handle h) {
    for (const Message& m : queue_)
        if (m.window == h && m.message == kMsgPaint) return;
    PostMsg(h, kMsgPaint, 0, 0);
}

void LinuxPlatform::SetFocusWindow(Handle window) {
    if (Find(window)) focus_ = window;
}

Handle LinuxPlatform::ForegroundWindow() { return active_; }

bool LinuxPlatform::MakeForegroundWindow(Handle window) {
    if (!Find(window)) return false;
    Activate(window);
    return true;
}

// While the pointer is inside the tray icon or the level window, X tells us
// of its every move there, so the position it last gave is where it is: the
// 80 ms tracking tick then costs no round trip.  Anywhere else, X is asked.
Point LinuxPlatform::CursorPos() {
    if (pointerIn_ != 0) return lastPointer_;
    Window rootRet = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    if (XQueryPointer(dpy_.get(), root_, &rootRet, &child, &rx, &ry, &wx, &wy, &mask)) lastPointer_ = Point{rx, ry};
    return lastPointer_;
}

// One monitor: the whole X screen (monitors inside it would need XRandR or
// Xinerama, a library more to load for every start).  The work area is the
// current desktop's entry of _NET_WORKAREA, which the window manager keeps
// clear of panels' struts, within the screen; the screen where no desktop
// publishes one.
MonitorArea LinuxPlatform::MonitorAt(Point) {
    const Rect screen{0, 0, ScreenWidth(), ScreenHeight()};
    MonitorArea area{screen, screen};
    Display* d = dpy_.get();
    // A CARDINAL[] property of the root, values as longs; empty where absent.
    auto cardinals = [&](Atom property) {
        std::vector<long> values;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, root_, property, 0, 4 * 64, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            type == XA_CARDINAL && format == 32 && data)
            values.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
        if (data) XFree(data);
        return values;
    };
    const std::vector<long> work = cardinals(atoms_.netWorkarea);
    if (work.size() < 4) return area;
    const std::vector<long> current = cardinals(atoms_.netCurrentDesktop);
    std::size_t desktop = current.empty() ? 0 : static_cast<std::size_t>(static_cast<std::uint32_t>(current[0]));
    if (4 * desktop + 4 > work.size()) desktop = 0;
    // Read as 32-bit values: x and y may be negative on a desktop that
    // spans monitors left of or above the screen's origin.
    auto value = [&](std::size_t i) {
        return static_cast<std::int64_t>(static_cast<std::int32_t>(work[4 * desktop + i]));
    };
    const std::int64_t x = value(0), y = value(1);
    const std::int64_t w = static_cast<std::uint32_t>(work[4 * desktop + 2]);
    const std::int64_t h = static_cast<std::uint32_t>(work[4 * desktop + 3]);
    const Rect clipped{static_cast<std::int32_t>(std::max<std::int64_t>(x, screen.left)),
                       static_cast<std::int32_t>(std::max<std::int64_t>(y, screen.top)),
                       static_cast<std::int32_t>(std::min<std::int64_t>(x + w, screen.right)),
                       static_cast<std::int32_t>(std::min<std::int64_t>(y + h, screen.bottom))};
    if (clipped.left < clipped.right && clipped.top < clipped.bottom) area.work = clipped;
    return area;
}

// Only a shown window can take the wheel; hiding or destroying it ends that.
void LinuxPlatform::CaptureWheel(Handle window) {
    const NativeWindow* w = Find(window);
    if (w && w->visible) wheelCapture_ = window;
}

void LinuxPlatform::HandleFormEvent(Handle h, XEvent& ev) {
    switch (ev.type) {
    case Expose:
        if (ev.xexpose.count == 0) RequestPaint(h);
        break;
    case MotionNotify: PostMsg(h, kMsgMouseMove, 0, PackPoint(ev.xmotion.x, ev.xmotion.y)); break;
    case LeaveNotify:
        if (ev.xcrossing.mode == NotifyNormal) PostMsg(h, kMsgMouseLeave, 0, 0);
        break;
    case ButtonPress:
    case ButtonRelease: {
        const unsigned b = ev.xbutton.button;
        if (b == Button4 || b == Button5) {
            if (ev.type == ButtonPress)
                PostMsg(h, kMsgMouseWheel, PackWheel(b == Button4 ? 120 : -120),
                        PackPoint(ev.xbutton.x_root, ev.xbutton.y_root));
            break;
        }
        static constexpr std::uint32_t kDown[] = {kMsgLButtonDown, kMsgMButtonDown, kMsgRButtonDown};
        static constexpr std::uint32_t kUp[] = {kMsgLButtonUp, kMsgMButtonUp, kMsgRButtonUp};
        if (b >= Button1 && b <= Button3)
            PostMsg(h, ev.type == ButtonPress ? kDown[b - 1] : kUp[b - 1], 0, PackPoint(ev.xbutton.x, ev.xbutton.y));
        break;
    }
    case ClientMessage:
        if (ev.xclient.message_type == atoms_.wmProtocols &&
            static_cast<Atom>(ev.xclient.data.l[0]) == atoms_.wmDeleteWindow)
            PostMsg(h, kMsgClose, 0, 0);
        break;
    default: break;
    }
}

// Routes one X event to whoever owns its window.
void LinuxPlatform::HandleXEvent(XEvent& ev) {
    switch (ev.type) {
    case MotionNotify: lastPointer_ = Point{ev.xmotion.x_root, ev.xmotion.y_root}; break;
    case ButtonPress:
    case ButtonRelease: lastPointer_ = Point{ev.xbutton.x_root, ev.xbutton.y_root}; break;
    case EnterNotify:
        lastPointer_ = Point{ev.xcrossing.x_root, ev.xcrossing.y_root};
        // Only an ordinary entry: under a grab, moves go to the grabbing window.
        if (ev.xcrossing.mode == NotifyNormal &&
            ((tray_.win && ev.xcrossing.window == tray_.win.get()) || FindByXWindow(ev.xcrossing.window)))
            pointerIn_ = ev.xcrossing.window;
        break;
    case LeaveNotify:
        lastPointer_ = Point{ev.xcrossing.x_root, ev.xcrossing.y_root};
        if (ev.xcrossing.window == pointerIn_) pointerIn_ = 0;
        break;
    case MappingNotify: XRefreshKeyboardMapping(&ev.xmapping); return;
    default: break;
    }
    const Window target = ev.xany.window;
    if (const auto it = popupHandlers_.find(target); it != popupHandlers_.end()) {
        auto handler = it->second;  // the handler may unregister itself
        handler(ev);
        return;
    }
    if (tray_.win && target == tray_.win.get()) {
        HandleTrayEvent(ev);
        return;
    }
    if (target == root_ || (tray_.manager && target == tray_.manager)) {
        if (ev.type == KeyPress)
            HandleKeyPress(ev.xkey);
        else
            HandleTrayManagerEvent(ev);
        return;
    }
    if (const Handle h = FindByXWindow(target)) HandleFormEvent(h, ev);
}

}  // namespace wendrel::plat::x11
