// Docking through Xlib (see XDockServer.h).
#include "platform/linux/x11/XDockServer.h"

#include "platform/linux/x11/TrayOwner.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>

namespace wendrel::plat::x11 {

namespace {

constexpr long kRequestDock = 0;   // SYSTEM_TRAY_REQUEST_DOCK
constexpr long kXembedMapped = 1;  // _XEMBED_INFO's flag: map us once embedded
constexpr long kVerticalTray = 1;  // _NET_SYSTEM_TRAY_ORIENTATION

}  // namespace

Window XDockServer::SelectionOwner() { return XGetSelectionOwner(x_.display(), x_.atoms().traySelection); }

bool XDockServer::IsProxy(Window owner) { return IsStatusNotifierProxyWindow(x_, owner); }

bool XDockServer::IsVerticalTray(Window owner) {
    const PropertyValue orientation =
        x_.ReadProperty(owner, XInternAtom(x_.display(), "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32, 1);
    return orientation.found && !orientation.items.empty() && orientation.items[0] == kVerticalTray;
}

void XDockServer::FollowOwner(Window owner) { XSelectInput(x_.display(), owner, StructureNotifyMask); }

Window XDockServer::MakeIconWindow(const SlotHints& hints) {
    Display* d = x_.display();
    const Atoms& atoms = x_.atoms();
    XSetWindowAttributes a{};
    a.background_pixmap = ParentRelative;  // the tray shows through transparent pixels
    a.event_mask = ExposureMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | ButtonPressMask |
                   ButtonReleaseMask | StructureNotifyMask;
    const Window w = XCreateWindow(d, x_.root(), 0, 0, kSmallestIconSide, kSmallestIconSide, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixmap | CWEventMask, &a);
    if (!w) return 0;
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(d, w, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    AskSlot(w, hints);
    const std::string name = iconName_;
    x_.SetIdentity(w, &name);
    return w;
}

void XDockServer::AskSlot(Window icon, const SlotHints& hints) {
    XSizeHints size{};
    size.flags = PMinSize | PBaseSize;
    size.min_width = size.base_width = hints.width;
    size.min_height = size.base_height = hints.height;
    XSetWMNormalHints(x_.display(), icon, &size);
}

void XDockServer::RequestDock(Window owner, Window icon) {
    Display* d = x_.display();
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = owner;
    ev.xclient.message_type = x_.atoms().trayOpcode;
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = CurrentTime;
    ev.xclient.data.l[1] = kRequestDock;
    ev.xclient.data.l[2] = static_cast<long>(icon);
    XSendEvent(d, owner, False, NoEventMask, &ev);
    XFlush(d);
}

void XDockServer::HideIconWindow(Window icon) { XUnmapWindow(x_.display(), icon); }

void XDockServer::DestroyIconWindow(Window icon) {
    XDestroyWindow(x_.display(), icon);
    XFlush(x_.display());
}

}  // namespace wendrel::plat::x11
