// The XEmbed tray icon (see Tray.h).
#include "platform/linux/x11/Tray.h"

#include "platform/linux/x11/IconSlot.h"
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
constexpr long kVerticalTray = 1;  // _NET_SYSTEM_TRAY_ORIENTATION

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
    // Which way the tray runs tells which of our sides is its depth; most
    // trays run across the screen, and many never say.
    const PropertyValue orientation =
        x_.ReadProperty(manager_, XInternAtom(d, "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32, 1);
    verticalTray_ = orientation.found && !orientation.items.empty() && orientation.items[0] == kVerticalTray;

    XSetWindowAttributes a{};
    a.background_pixmap = ParentRelative;  // the tray shows through transparent pixels
    a.event_mask = ExposureMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | ButtonPressMask |
                   ButtonReleaseMask | StructureNotifyMask;
    width_ = height_ = slotWidth_ = slotHeight_ = kSmallestIconSide;
    const Window w = XCreateWindow(d, x_.root(), 0, 0, 16, 16, 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWBackPixmap | CWEventMask, &a);
    win_ = XWindow(d, w);
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(d, w, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    // Trays size an icon from its size hints; without them some give it 1
    // pixel.  The smallest slot to begin with: how deep the tray is shows
    // only in the slot it gives (HandleDue).
    hints_ = SlotHints{};
    SetSlotHints();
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

void XEmbedTray::SetSlotHints() {
    XSizeHints hints{};
    hints.flags = PMinSize | PBaseSize;
    hints.min_width = hints.base_width = hints_.width;
    hints.min_height = hints.base_height = hints_.height;
    XSetWMNormalHints(x_.display(), win_.get(), &hints);
}

void XEmbedTray::Draw() {
    if (!win_) return;
    // Drawn for the slot's size, not multiplied from 16 px: a 46 px slot
    // gets a 46 px picture.
    PlacedIcon placed = PlaceIcon(icon_, width_, height_);
    Display* d = x_.display();
    const Window w = win_.get();
    XClearWindow(d, w);
    if (placed.side == 0) return;
    // The clip as rectangles rather than a 1-bit mask, because creating a
    // bitmap makes Xlib load the cursor libraries in case it becomes a cursor.
    XGc gc(d, w);
    XSetClipRectangles(d, gc.get(), placed.x, placed.y, placed.opaque.data(), static_cast<int>(placed.opaque.size()),
                       YXBanded);
    PutPixels(d, w, gc.get(), x_.pixelFormat(), placed.rgb.data(), placed.side, placed.side, 0, 0, placed.side,
              placed.side, placed.x, placed.y);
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
        // Only the server tells the slot truly: a size any client sends
        // is drawn for (within kMaxIconSide), never asked of the tray.
        if (!ev.xconfigure.send_event) {
            slotWidth_ = ev.xconfigure.width;
            slotHeight_ = ev.xconfigure.height;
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
        // A tray deeper than our slot: ask for a square as deep as it is,
        // and draw what we have meanwhile.
        if (const SlotHints wanted = SlotFor(verticalTray_, slotWidth_, slotHeight_); win_ && wanted != hints_) {
            hints_ = wanted;
            SetSlotHints();
        }
        Draw();
        return true;
    }
    if (tipDue_ == kNoDeadline || MonotonicMs() < tipDue_) return false;
    tipDue_ = kNoDeadline;
    if (!win_ || tip_.empty()) return false;
    tipLines_ = {tip_};
    const Point at = pointer_.Position();
    // At the desktop's scale as the tip opens, its offsets from the pointer
    // too, as the level window's are.
    const MonitorArea area = MonitorAt(x_, at);
    const Scale s = Scale::FromDpi(area.dpi);
    const Point size = popups_.TextPopupSize(tipLines_, s);
    // Below and to the right of the pointer, as tips go.  Where that does not
    // fit (a tray in the screen's corner), to the left of where hover puts
    // the level window (16 pixels left of the pointer), so the tip never
    // covers the bar.
    const Rect monitor = area.monitor;
    Point place{at.x + s.Of(12), at.y + s.Of(18)};
    if (place.x + size.x > monitor.right) place.x = at.x - s.Of(16) - s.Of(4) - size.x;
    if (place.y + size.y > monitor.bottom) place.y = monitor.bottom - size.y;
    tipWin_ = popups_.MakeTextPopup(place, tipLines_, monitor, s);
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
