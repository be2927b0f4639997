// The XEmbed tray icon: its parts put together (see Tray.h).
#include "platform/linux/x11/Tray.h"

#include "platform/linux/x11/IconSlot.h"
#include "platform/linux/x11/Pixels.h"

namespace wendrel::plat::x11 {

XEmbedTray::XEmbedTray(Connection& x, Pointer& pointer, Popups& popups, NativeWindows& windows, lnx::MessagePort& port)
    : x_(x),
      pointer_(pointer),
      windows_(windows),
      port_(port),
      server_(x, kWindowName),
      tipDesktop_(x, pointer, popups),
      dock_(server_, TrayDock::Names{x.root(), x.atoms().manager, x.atoms().traySelection}),
      tip_(tipDesktop_) {}

bool XEmbedTray::Dock(Window owner, Handle target, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    Undock();
    target_ = target;
    id_ = id;
    icon_ = icon;
    tip_.SetText(tip);
    clicks_.Reset();
    // Which way the tray runs tells which of our sides is its depth.
    slot_.Reset(owner != 0 && server_.IsVerticalTray(owner));
    return dock_.Dock(owner, slot_.Hints());
}

void XEmbedTray::Undock() {
    tip_.Cancel();
    pointer_.Forget(dock_.IconWindow());
    dock_.Undock();
}

void XEmbedTray::SetPicture(const IconImage& icon, const std::string& tip) {
    icon_ = icon;
    tip_.SetText(tip);
    Draw();
}

void XEmbedTray::Draw() {
    const Window w = dock_.IconWindow();
    if (!w) return;
    const XDockServer::IconSurface& surface = server_.Surface();
    // Drawn for the slot's size, not multiplied from 16 px: a 46 px slot
    // gets a 46 px picture.
    PlacedIcon placed = PlaceIcon(icon_, slot_.Width(), slot_.Height(), surface.drawing);
    Display* d = x_.display();
    const bool alpha = surface.drawing == IconDrawing::Alpha;
    if (alpha) {
        // Each pixel once: the window's clear background around the
        // picture, the picture (its clear pixels too) over the rest.
        for (const XRectangle& band : AroundPicture(placed))
            XClearArea(d, w, band.x, band.y, band.width, band.height, False);
    } else {
        XClearWindow(d, w);
    }
    if (placed.side == 0) return;
    XGc gc(d, w);
    // The clip as rectangles rather than a 1-bit mask, because creating a
    // bitmap makes Xlib load the cursor libraries in case it becomes a cursor.
    if (!alpha)
        XSetClipRectangles(d, gc.get(), placed.x, placed.y, placed.opaque.data(),
                           static_cast<int>(placed.opaque.size()), YXBanded);
    PutPixels(d, w, gc.get(), surface.format, placed.pixels.data(), placed.side, placed.side, 0, 0, placed.side,
              placed.side, placed.x, placed.y);
}

void XEmbedTray::HandleIconEvent(XEvent& ev) {
    switch (ev.type) {
    case Expose: slot_.OnExpose(ev.xexpose.count); break;
    case ConfigureNotify:
        slot_.OnConfigure(ev.xconfigure.width, ev.xconfigure.height, ev.xconfigure.send_event != 0);
        break;
    case ReparentNotify: dock_.OnIconReparented(ev.xreparent.parent); break;
    case DestroyNotify:
        tip_.Cancel();
        pointer_.Forget(dock_.IconWindow());
        dock_.OnIconDestroyed();
        break;
    case EnterNotify:
        Notify(kMsgMouseMove);
        tip_.Arm(MonotonicMs());
        break;
    case LeaveNotify: tip_.Cancel(); break;
    case MotionNotify:
        // During a press the pointer is grabbed by the icon; only movement
        // over the icon itself counts as movement over it.
        if (slot_.Contains(ev.xmotion.x, ev.xmotion.y)) Notify(kMsgMouseMove);
        break;
    case ButtonPress:
        tip_.Cancel();
        Deliver(clicks_.Press(ev.xbutton.button, static_cast<std::uint32_t>(ev.xbutton.time),
                              Point{ev.xbutton.x_root, ev.xbutton.y_root}));
        break;
    case ButtonRelease: Deliver(clicks_.Release(ev.xbutton.button)); break;
    default: break;
    }
}

void XEmbedTray::Deliver(const Click& click) {
    switch (click.to) {
    case Click::To::Icon: Notify(click.message); break;
    case Click::To::WheelCapture:
        // For the window that took the wheel while it shows, and for no other.
        if (const Handle capture = windows_.WheelCapture())
            port_.Post(capture, kMsgMouseWheel, PackWheel(click.wheel), PackPoint(click.at.x, click.at.y));
        break;
    case Click::To::Nobody: break;
    }
}

bool XEmbedTray::HandleDue() {
    if (const TraySlot::Due due = slot_.TakeDue(); due.draw) {
        if (due.askHints && dock_.IconWindow()) server_.AskSlot(dock_.IconWindow(), slot_.Hints());
        Draw();
        return true;
    }
    // The clock is read only while a tip is due.
    return tip_.Deadline() != kNoDeadline && tip_.ShowIfDue(MonotonicMs());
}

}  // namespace wendrel::plat::x11
