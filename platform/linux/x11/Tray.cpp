// The XEmbed tray icon (see Tray.h).
#include "platform/linux/x11/Tray.h"

#include "platform/linux/x11/Input.h"
#include "platform/linux/x11/Monitors.h"
#include "platform/linux/x11/TrayOwner.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdlib>

namespace wendrel::plat::x11 {

namespace {

constexpr long kRequestDock = 0;
constexpr long kXembedMapped = 1;
constexpr Time kDoubleClickMs = 400;  // the Win32 default
constexpr int kDoubleClickSlop = 2;   // half of SM_CXDOUBLECLK
constexpr std::uint64_t kTipDelayMs = 500;
constexpr int kMaxIconSide = 256;  // a larger tray icon is drawn at this size, centred

}  // namespace

Window XEmbedTray::Owner() const { return XGetSelectionOwner(x_.display(), x_.atoms().traySelection); }

bool XEmbedTray::Dock(Window owner, Handle target, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    Display* d = x_.display();
    const Atoms& atoms = x_.atoms();
    // Start again with a fresh window: after a tray host restart the old one
    // may be gone with the old host, or left at the root by its save-set.
    Undock();
    target_ = target;
    id_ = id;
    icon_ = icon;
    tip_ = tip;
    lastPressTime_ = 0;
    manager_ = owner;
    if (!manager_) return false;
    XSelectInput(d, manager_, StructureNotifyMask);

    XSetWindowAttributes a{};
    a.background_pixmap = ParentRelative;  // the tray shows through transparent pixels
    a.event_mask = ExposureMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | ButtonPressMask |
                   ButtonReleaseMask | StructureNotifyMask;
    width_ = height_ = 16;
    const Window w = XCreateWindow(d, x_.root(), 0, 0, 16, 16, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixmap | CWEventMask, &a);
    win_ = XWindow(d, w);
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(d, w, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    // Trays size an icon from its size hints; without them some give it 1 pixel.
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = 16;
    hints.min_height = hints.base_height = 16;
    XSetWMNormalHints(d, w, &hints);
    const std::string name = kWindowName;
    x_.SetIdentity(w, &name);

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = manager_;
    ev.xclient.message_type = atoms.trayOpcode;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = kRequestDock;
    ev.xclient.data.l[2] = static_cast<long>(w);
    XSendEvent(d, manager_, False, NoEventMask, &ev);
    XFlush(d);
    return true;
}

void XEmbedTray::Undock() {
    CancelTip();
    ForgetWindow();
    if (!win_) return;
    win_.Reset();
    XFlush(x_.display());
}

void XEmbedTray::SetPicture(const IconImage& icon, const std::string& tip) {
    icon_ = icon;
    tip_ = tip;
    if (!win_) return;
    Draw();
}

bool XEmbedTray::IsProxy(Window manager) const { return IsStatusNotifierProxyWindow(x_, manager); }

void XEmbedTray::Draw() {
    const IconImage& icon = icon_;
    if (!win_ || icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() < static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height))
        return;
    Display* d = x_.display();
    const Window w = win_.get();
    XClearWindow(d, w);
    // Whole multiples only: a blurred or uneven 16 x 16 picture looks worse
    // than a smaller sharp one.  Never above kMaxIconSide, whatever size a
    // ConfigureNotify (any client may send one) claims for the icon.
    const int areaWidth = std::min(width_, kMaxIconSide), areaHeight = std::min(height_, kMaxIconSide);
    const int scale = std::max(1, std::min(areaWidth / icon.width, areaHeight / icon.height));
    const int sw = icon.width * scale, sh = icon.height * scale;
    const int ox = (width_ - sw) / 2, oy = (height_ - sh) / 2;

    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh));
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(x)] =
                icon.argb[static_cast<std::size_t>(y / scale) * static_cast<std::size_t>(icon.width) +
                          static_cast<std::size_t>(x / scale)] &
                0xFFFFFF;
    // The opaque pixels as a clip: one rectangle per run of them in a row of
    // the picture.  Rectangles rather than a 1-bit mask, because creating a
    // bitmap makes Xlib load the cursor libraries in case it becomes a cursor.
    std::vector<XRectangle> opaque;
    for (int y = 0; y < icon.height; ++y) {
        const std::uint32_t* row =
            icon.argb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.width);
        for (int x = 0; x < icon.width;) {
            if ((row[x] >> 24) < 0x80) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < icon.width && (row[x] >> 24) >= 0x80) ++x;
            opaque.push_back(XRectangle{static_cast<short>(start * scale), static_cast<short>(y * scale),
                                        static_cast<unsigned short>((x - start) * scale),
                                        static_cast<unsigned short>(scale)});
        }
    }
    XGc gc(d, w);
    XSetClipRectangles(d, gc.get(), ox, oy, opaque.data(), static_cast<int>(opaque.size()), YXBanded);
    PutPixels(d, w, gc.get(), x_.pixelFormat(), pixels.data(), sw, sh, 0, 0, sw, sh, ox, oy);
}

void XEmbedTray::HandleIconEvent(XEvent& ev) {
    auto notify = [this](std::uint32_t what) { port_.Post(target_, kMsgTrayIcon, id_, what); };
    switch (ev.type) {
    // Drawn once the events that have come are all handled (HandleDue), for
    // the last size given: any X client may send a flood of sizes, and each
    // drawing costs up to a kMaxIconSide square of pixels.
    case Expose:
        if (ev.xexpose.count == 0) drawDue_ = true;
        break;
    case ConfigureNotify:
        if (ev.xconfigure.width != width_ || ev.xconfigure.height != height_) {
            width_ = ev.xconfigure.width;
            height_ = ev.xconfigure.height;
            drawDue_ = true;
        }
        break;
    case ReparentNotify:
        // Our host died and the server handed the icon back to the root:
        // never let it show there.
        if (ev.xreparent.parent == x_.root()) XUnmapWindow(x_.display(), win_.get());
        break;
    case DestroyNotify:
        ForgetWindow();
        win_.Forget();
        break;
    case EnterNotify:
        notify(kMsgMouseMove);
        ArmTip();
        break;
    case LeaveNotify: CancelTip(); break;
    case MotionNotify:
        // During a press the pointer is grabbed by the icon; only movement
        // over the icon itself counts as movement over it.
        if (ev.xmotion.x >= 0 && ev.xmotion.y >= 0 && ev.xmotion.x < width_ && ev.xmotion.y < height_)
            notify(kMsgMouseMove);
        break;
    case ButtonPress:
    case ButtonRelease: {
        if (ev.type == ButtonPress) CancelTip();
        const unsigned b = ev.xbutton.button;
        if (const int delta = WheelDelta(b); delta != 0) {
            // The wheel goes to the window under the pointer, which is this
            // icon; it is meant for the window that took it with
            // CaptureWheel (shown by hover) while that window shows, and for
            // no other.
            const Handle capture = windows_.WheelCapture();
            if (ev.type != ButtonPress || capture == 0) break;
            port_.Post(capture, kMsgMouseWheel, PackWheel(delta), PackPoint(ev.xbutton.x_root, ev.xbutton.y_root));
            break;
        }
        if (ButtonMessage(b, ButtonAction::Up) == 0) break;
        if (ev.type == ButtonRelease) {
            notify(ButtonMessage(b, ButtonAction::Up));
            break;
        }
        const bool isDouble = !lastWasDouble_ && lastButton_ == b && lastPressTime_ != 0 &&
                              ev.xbutton.time - lastPressTime_ <= kDoubleClickMs &&
                              std::abs(ev.xbutton.x_root - lastPressX_) <= kDoubleClickSlop &&
                              std::abs(ev.xbutton.y_root - lastPressY_) <= kDoubleClickSlop;
        lastWasDouble_ = isDouble;
        lastButton_ = b;
        lastPressTime_ = ev.xbutton.time;
        lastPressX_ = ev.xbutton.x_root;
        lastPressY_ = ev.xbutton.y_root;
        notify(ButtonMessage(b, isDouble ? ButtonAction::DoubleClick : ButtonAction::Down));
        break;
    }
    default: break;
    }
}

void XEmbedTray::ForgetWindow() { pointer_.Forget(win_.get()); }

void XEmbedTray::ArmTip() {
    if (!tipWin_ && tipDue_ == kNoDeadline) tipDue_ = MonotonicMs() + kTipDelayMs;
}

void XEmbedTray::CancelTip() {
    tipDue_ = kNoDeadline;
    popups_.Close(tipWin_);
}

std::uint64_t XEmbedTray::Deadline(std::uint64_t) { return tipDue_; }

bool XEmbedTray::HandleDue() {
    if (drawDue_) {
        drawDue_ = false;
        Draw();
        return true;
    }
    if (tipDue_ == kNoDeadline || MonotonicMs() < tipDue_) return false;
    tipDue_ = kNoDeadline;
    if (!win_ || tip_.empty()) return false;
    tipLines_ = {tip_};
    const Point at = pointer_.Position();
    const Point size = popups_.TextPopupSize(tipLines_);
    // Below and to the right of the pointer, as tips go.  Where that does not
    // fit (a tray in the screen's corner), to the left of where hover puts
    // the level window (16 pixels left of the pointer), so the tip never
    // covers the bar.
    const Rect monitor = MonitorAt(x_, at).monitor;
    Point place{at.x + 12, at.y + 18};
    if (place.x + size.x > monitor.right) place.x = at.x - 16 - 4 - size.x;
    if (place.y + size.y > monitor.bottom) place.y = monitor.bottom - size.y;
    tipWin_ = popups_.MakeTextPopup(place, tipLines_, monitor);
    return true;
}

XEmbedTray::ManagerNews XEmbedTray::HandleManagerEvent(const XEvent& ev) {
    const Atoms& atoms = x_.atoms();
    if (ev.type == ClientMessage && ev.xclient.message_type == atoms.manager &&
        static_cast<Atom>(ev.xclient.data.l[1]) == atoms.traySelection) {
        manager_ = static_cast<Window>(ev.xclient.data.l[2]);
        return ManagerNews::NewOwner;
    }
    if (ev.type == DestroyNotify && manager_ && ev.xdestroywindow.window == manager_) {
        manager_ = 0;
        return ManagerNews::OwnerGone;
    }
    return ManagerNews::Nothing;
}

}  // namespace wendrel::plat::x11
