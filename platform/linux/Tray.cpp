// The notification-area icon through the freedesktop system-tray protocol:
// we make a small window, ask the owner of _NET_SYSTEM_TRAY_S<screen> to
// embed it (XEmbed), draw the 16 x 16 picture centred in whatever size the
// tray gives us (scaled up to 256 x 256 at most), and turn pointer input on
// it into the raw tray notifications (move, down, up, double-click) the
// window layer expects.  A new tray host announces itself with a MANAGER
// message on the root window; we then tell the layer, which adds the icon
// again.
//
// Where no real XEmbed tray runs (none at all, or only a proxy that hands
// icons on as status-notifier items), the icon is a status-notifier item on
// the session bus instead (StatusItem.h, StatusHost.cpp), and the backend
// moves between the two as trays and watchers come and go, never showing
// both at once.  XEmbed is preferred: only there do hover and presses reach
// us.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/Pixels.h"
#include "platform/linux/x11/TrayOwner.h"

#include <algorithm>
#include <cstdio>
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

Window LinuxPlatform::TrayManager() { return XGetSelectionOwner(dpy_.get(), atoms_.traySelection); }

bool LinuxPlatform::Dock(Window manager) {
    Display* d = dpy_.get();
    // Start again with a fresh window: after a tray host restart the old one
    // may be gone with the old host, or left at the root by its save-set.
    ForgetTrayWindow();
    tray_.win.Reset();
    tray_.manager = manager;
    if (!tray_.manager) return false;
    XSelectInput(d, tray_.manager, StructureNotifyMask);

    XSetWindowAttributes a{};
    a.background_pixmap = ParentRelative;  // the tray shows through transparent pixels
    a.event_mask = ExposureMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | ButtonPressMask |
                   ButtonReleaseMask | StructureNotifyMask;
    tray_.width = tray_.height = 16;
    const Window w = XCreateWindow(d, root_, 0, 0, 16, 16, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixmap | CWEventMask, &a);
    tray_.win = XWindow(d, w);
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(d, w, atoms_.xembedInfo, atoms_.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    XClassHint cls{const_cast<char*>("wendrel"), const_cast<char*>("Wendrel")};
    XSetClassHint(d, w, &cls);
    // Trays size an icon from its size hints; without them some give it 1 pixel.
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = 16;
    hints.min_height = hints.base_height = 16;
    XSetWMNormalHints(d, w, &hints);
    XStoreName(d, w, tray_.tip.c_str());
    XChangeProperty(d, w, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(tray_.tip.data()), static_cast<int>(tray_.tip.size()));

    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = tray_.manager;
    ev.xclient.message_type = atoms_.trayOpcode;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = kRequestDock;
    ev.xclient.data.l[2] = static_cast<long>(w);
    XSendEvent(d, tray_.manager, False, NoEventMask, &ev);
    XFlush(d);
    trayMode_ = TrayMode::Docked;
    return true;
}

bool LinuxPlatform::IsProxyTray(Window manager) {
    return IsStatusNotifierProxyWindow(dpy_.get(), manager, {atoms_.netWmName, atoms_.utf8String, atoms_.netWmPid});
}

bool LinuxPlatform::ShowTrayIcon() {
    const Window manager = TrayManager();
    if (manager && !IsProxyTray(manager)) {
        LeaveStatusItem();
        return Dock(manager);
    }
    if (EnterStatusItem()) return true;
    // No session bus: a proxy's icon is better than none.
    return Dock(manager);
}

bool LinuxPlatform::EnterStatusItem() {
    // Never both: the XEmbed icon goes before the item shows.
    CancelTrayTip();
    ForgetTrayWindow();
    tray_.win.Reset();
    trayMode_ = TrayMode::Off;
    if (!status_) {
        std::string error;
        StatusItemEvents events;
        events.activate = [this](Point at) { OnHostActivate(at); };
        events.menu = [this](Point at, std::uint32_t command) { OnHostMenu(at, command); };
        events.scroll = [this](std::int32_t delta) { OnHostScroll(delta); };
        events.lost = [this] {
            // The session bus ended: show the icon whichever way is left.
            if (tray_.added && trayMode_ == TrayMode::Item) {
                trayMode_ = TrayMode::Off;
                PostMsg(tray_.target, kMsgTrayRestarted, 0, 0);
            }
        };
        status_ = StatusItem::Open(std::move(events), error);
        if (!status_) {
            if (!statusFailed_) std::fprintf(stderr, "wendrel: no status-notifier item: %s\n", error.c_str());
            statusFailed_ = true;
            return false;
        }
    }
    status_->SetTip(tray_.tip);
    status_->SetMenu(trayMenu_);
    if (!status_->Show()) {
        status_.reset();  // a lost bus is joined afresh next time
        return false;
    }
    trayMode_ = TrayMode::Item;
    return true;
}

void LinuxPlatform::LeaveStatusItem() {
    if (status_) status_->Hide();
    if (trayMode_ == TrayMode::Item) trayMode_ = TrayMode::Off;
}

bool LinuxPlatform::TrayAdd(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    tray_.added = true;
    tray_.target = window;
    tray_.id = id;
    tray_.icon = icon;
    tray_.tip = tip.substr(0, 63);  // what the Windows shell would take of it
    tray_.lastPressTime = 0;
    return ShowTrayIcon();
}

bool LinuxPlatform::TrayModify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    if (!tray_.added || tray_.target != window || tray_.id != id) return false;
    tray_.icon = icon;
    tray_.tip = tip.substr(0, 63);
    if (tray_.win) {
        XStoreName(dpy_.get(), tray_.win.get(), tray_.tip.c_str());
        DrawTrayIcon();
    }
    if (status_) status_->SetTip(tray_.tip);
    return true;
}

void LinuxPlatform::TraySetMenu(Handle, std::uint32_t, const std::vector<MenuEntry>& entries) {
    trayMenu_ = entries;
    if (status_) status_->SetMenu(entries);
}

bool LinuxPlatform::TrayRemove(Handle window, std::uint32_t id) {
    if (!tray_.added || tray_.target != window || tray_.id != id) return false;
    tray_.added = false;
    LeaveStatusItem();
    trayMode_ = TrayMode::Off;
    CancelTrayTip();
    ForgetTrayWindow();
    tray_.win.Reset();  // the tray host drops an icon whose window is destroyed
    XFlush(dpy_.get());
    return true;
}

void LinuxPlatform::DrawTrayIcon() {
    const IconImage& icon = tray_.icon;
    if (!tray_.win || icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() < static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height))
        return;
    Display* d = dpy_.get();
    const Window w = tray_.win.get();
    XClearWindow(d, w);
    // Whole multiples only: a blurred or uneven 16 x 16 picture looks worse
    // than a smaller sharp one.  Never above kMaxIconSide, whatever size a
    // ConfigureNotify (any client may send one) claims for the icon.
    const int areaWidth = std::min(tray_.width, kMaxIconSide), areaHeight = std::min(tray_.height, kMaxIconSide);
    const int scale = std::max(1, std::min(areaWidth / icon.width, areaHeight / icon.height));
    const int sw = icon.width * scale, sh = icon.height * scale;
    const int ox = (tray_.width - sw) / 2, oy = (tray_.height - sh) / 2;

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
    PutPixels(d, w, gc.get(), pixelFormat_, pixels.data(), sw, sh, 0, 0, sw, sh, ox, oy);
}

void LinuxPlatform::HandleTrayEvent(XEvent& ev) {
    auto notify = [this](std::uint32_t what) { PostMsg(tray_.target, kMsgTrayIcon, tray_.id, what); };
    switch (ev.type) {
    case Expose:
        if (ev.xexpose.count == 0) DrawTrayIcon();
        break;
    case ConfigureNotify:
        if (ev.xconfigure.width != tray_.width || ev.xconfigure.height != tray_.height) {
            tray_.width = ev.xconfigure.width;
            tray_.height = ev.xconfigure.height;
            DrawTrayIcon();
        }
        break;
    case ReparentNotify:
        // Our host died and the server handed the icon back to the root:
        // never let it show there.
        if (ev.xreparent.parent == root_) XUnmapWindow(dpy_.get(), tray_.win.get());
        break;
    case DestroyNotify:
        ForgetTrayWindow();
        tray_.win.Forget();
        break;
    case EnterNotify:
        if (!tray_.added) break;
        notify(kMsgMouseMove);
        ArmTrayTip();
        break;
    case LeaveNotify: CancelTrayTip(); break;
    case MotionNotify:
        // During a press the pointer is grabbed by the icon; only movement
        // over the icon itself counts as movement over it.
        if (tray_.added && ev.xmotion.x >= 0 && ev.xmotion.y >= 0 && ev.xmotion.x < tray_.width &&
            ev.xmotion.y < tray_.height)
            notify(kMsgMouseMove);
        break;
    case ButtonPress:
    case ButtonRelease: {
        if (ev.type == ButtonPress) CancelTrayTip();
        if (!tray_.added) break;
        const unsigned b = ev.xbutton.button;
        if (b == Button4 || b == Button5) {
            // The wheel goes to the window under the pointer, which is this
            // icon; it is meant for the window that took it with
            // CaptureWheel (shown by hover) while that window shows, and for
            // no other.
            if (ev.type != ButtonPress || wheelCapture_ == 0) break;
            PostMsg(wheelCapture_, kMsgMouseWheel, PackWheel(b == Button4 ? 120 : -120),
                    PackPoint(ev.xbutton.x_root, ev.xbutton.y_root));
            break;
        }
        if (b < Button1 || b > Button3) break;
        static constexpr std::uint32_t kDown[] = {kMsgLButtonDown, kMsgMButtonDown, kMsgRButtonDown};
        static constexpr std::uint32_t kUp[] = {kMsgLButtonUp, kMsgMButtonUp, kMsgRButtonUp};
        static constexpr std::uint32_t kDouble[] = {kMsgLButtonDblClk, kMsgMButtonDblClk, kMsgRButtonDblClk};
        if (ev.type == ButtonRelease) {
            notify(kUp[b - 1]);
            break;
        }
        const bool isDouble = !tray_.lastWasDouble && tray_.lastButton == b && tray_.lastPressTime != 0 &&
                              ev.xbutton.time - tray_.lastPressTime <= kDoubleClickMs &&
                              std::abs(ev.xbutton.x_root - tray_.lastPressX) <= kDoubleClickSlop &&
                              std::abs(ev.xbutton.y_root - tray_.lastPressY) <= kDoubleClickSlop;
        tray_.lastWasDouble = isDouble;
        tray_.lastButton = b;
        tray_.lastPressTime = ev.xbutton.time;
        tray_.lastPressX = ev.xbutton.x_root;
        tray_.lastPressY = ev.xbutton.y_root;
        notify(isDouble ? kDouble[b - 1] : kDown[b - 1]);
        break;
    }
    default: break;
    }
}

void LinuxPlatform::ForgetTrayWindow() {
    if (tray_.win && tray_.win.get() == pointerIn_) pointerIn_ = 0;
}

void LinuxPlatform::ArmTrayTip() {
    if (!tray_.tipWin && tray_.tipDue == 0) tray_.tipDue = NowMs() + kTipDelayMs;
}

void LinuxPlatform::CancelTrayTip() {
    tray_.tipDue = 0;
    if (!tray_.tipWin) return;
    popupHandlers_.erase(tray_.tipWin.get());
    tray_.tipWin.Reset();
    XFlush(dpy_.get());
}

bool LinuxPlatform::ShowTrayTipIfDue() {
    if (tray_.tipDue == 0 || NowMs() < tray_.tipDue) return false;
    tray_.tipDue = 0;
    if (!tray_.added || tray_.tip.empty()) return false;
    tray_.tipLines = {tray_.tip};
    const Point at = CursorPos();
    const Point size = TextPopupSize(tray_.tipLines);
    // Below and to the right of the pointer, as tips go.  Where that does not
    // fit (a tray in the screen's corner), to the left of where hover puts
    // the level window (16 pixels left of the pointer), so the tip never
    // covers the bar.
    Point place{at.x + 12, at.y + 18};
    if (place.x + size.x > ScreenWidth()) place.x = at.x - 16 - 4 - size.x;
    if (place.y + size.y > ScreenHeight()) place.y = ScreenHeight() - size.y;
    tray_.tipWin = MakeTextPopup(place, tray_.tipLines);
    return true;
}

void LinuxPlatform::HandleTrayManagerEvent(XEvent& ev) {
    if (ev.type == ClientMessage && ev.xclient.message_type == atoms_.manager &&
        static_cast<Atom>(ev.xclient.data.l[1]) == atoms_.traySelection) {
        tray_.manager = static_cast<Window>(ev.xclient.data.l[2]);
        // A proxy that turns icons into status-notifier items shows ours no
        // better than our own item does.
        if (tray_.added && !(trayMode_ == TrayMode::Item && IsProxyTray(tray_.manager)))
            PostMsg(tray_.target, kMsgTrayRestarted, 0, 0);
        return;
    }
    if (ev.type == DestroyNotify && tray_.manager && ev.xdestroywindow.window == tray_.manager) {
        tray_.manager = 0;
        // The tray went: the icon moves to a status-notifier item, if a
        // session bus will take one, until a tray comes again.
        if (tray_.added && trayMode_ == TrayMode::Docked) {
            trayMode_ = TrayMode::Off;
            PostMsg(tray_.target, kMsgTrayRestarted, 0, 0);
        }
    }
}

}  // namespace wendrel::plat::x11
