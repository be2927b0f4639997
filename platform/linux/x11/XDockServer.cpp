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

TrayOwnerKind XDockServer::OwnerKind(Window owner) { return ClassifyTrayOwnerWindow(x_, owner); }

// A tray that sets no orientation, or any value other than 1, counts as horizontal.
bool XDockServer::IsVerticalTray(Window owner) {
    const PropertyValue orientation =
        x_.ReadProperty(owner, XInternAtom(x_.display(), "_NET_SYSTEM_TRAY_ORIENTATION", False), XA_CARDINAL, 32, 1);
    return orientation.found && !orientation.items.empty() && orientation.items[0] == kVerticalTray;
}

// StructureNotifyMask brings DestroyNotify when the owner's window goes away. XSelectInput
// replaces the mask this client had on that window, so any further event wanted from the owner
// must be added here.
void XDockServer::FollowOwner(Window owner) { XSelectInput(x_.display(), owner, StructureNotifyMask); }

// Makes the icon window as an unmapped child of the root. Nothing here maps it: the flag in
// _XEMBED_INFO asks the tray to do so once it has embedded the window.
Window XDockServer::MakeIconWindow(Window owner, const SlotHints& hints) {
    Display* d = x_.display();
    const Atoms& atoms = x_.atoms();
    XSetWindowAttributes a{};
    a.event_mask = ExposureMask | EnterWindowMask | LeaveWindowMask | PointerMotionMask | ButtonPressMask |
                   ButtonReleaseMask | StructureNotifyMask;
    unsigned long mask = CWEventMask;
    Visual* visual = CopyFromParent;
    int depth = CopyFromParent;
    // Both are reset first, so that an icon made for a tray without a 32-bit visual does not keep
    // the alpha drawing of an earlier one. The assignment also frees the colormap left from the
    // last dock.
    colormap_ = {};
    surface_ = {x_.pixelFormat(), IconDrawing::Opaque};
    if (Visual* offered = AlphaVisualOffered(owner)) {
        // A 32-bit window needs its own colormap and border; its clear
        // background is what shows wherever we have not drawn yet.
        colormap_ = XColormap(d, XCreateColormap(d, x_.root(), offered, AllocNone));
        a.colormap = colormap_.get();
        // Without a border pixel the border is copied from the parent, which X refuses with
        // BadMatch when the depths differ.
        a.border_pixel = 0;
        a.background_pixel = 0;
        mask |= CWColormap | CWBorderPixel | CWBackPixel;
        visual = offered;
        depth = 32;
        surface_ = {DescribePixels(d, offered, depth), IconDrawing::Alpha};
    } else {
        // X allows ParentRelative only where window and parent have the same depth, so it belongs
        // to this branch, which copies the root's depth.
        a.background_pixmap = ParentRelative;  // the tray shows through transparent pixels
        mask |= CWBackPixmap;
    }
    const Window w = XCreateWindow(d, x_.root(), 0, 0, kSmallestIconSide, kSmallestIconSide, 0, depth, InputOutput,
                                   visual, mask, &a);
    if (!w) return 0;
    // Xlib takes format 32 data as an array of long, even where long has 64 bits. The items are
    // the protocol version, 0, and the flags.
    const long info[2] = {0, kXembedMapped};
    XChangeProperty(d, w, atoms.xembedInfo, atoms.xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    AskSlot(w, hints);
    const std::string name = iconName_;
    x_.SetIdentity(w, &name);
    return w;
}

// The size is only a request in WM_NORMAL_HINTS; a call replaces the earlier hints, so it can be
// repeated on a living icon window.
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
    // With an empty event mask X delivers the event to the client that created the owner's window.
    // No reply is awaited here, hence the flush.
    XSendEvent(d, owner, False, NoEventMask, &ev);
    XFlush(d);
}

void XDockServer::HideIconWindow(Window icon) { XUnmapWindow(x_.display(), icon); }

void XDockServer::DestroyIconWindow(Window icon) {
    // The window goes before its colormap, so that no living window loses the colormap it uses.
    XDestroyWindow(x_.display(), icon);
    colormap_ = {};
    XFlush(x_.display());
}

Visual* XDockServer::AlphaVisualOffered(Window owner) {
    Display* d = x_.display();
    const PropertyValue offer =
        x_.ReadProperty(owner, XInternAtom(d, "_NET_SYSTEM_TRAY_VISUAL", False), XA_VISUALID, 32, 1);
    if (offer.items.empty()) return nullptr;
    // Only a visual the server lists for our screen is taken: the owner
    // may name any number.
    XVisualInfo wanted{};
    wanted.visualid = static_cast<VisualID>(offer.items[0]);
    wanted.screen = DefaultScreen(d);
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(d, VisualIDMask | VisualScreenMask, &wanted, &count);
    Visual* visual = nullptr;
    // The offer counts only if it is TrueColor of depth 32; otherwise the result is null and
    // MakeIconWindow falls back to the opaque window.
    if (found && count > 0 && found[0].depth == 32 && found[0].c_class == TrueColor) visual = found[0].visual;
    // Only the list is freed; the Visual it points to belongs to the display and stays valid.
    if (found) XFree(found);
    return visual;
}

}  // namespace wendrel::plat::x11
