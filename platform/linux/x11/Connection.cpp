// The X connection (see Connection.h).
#include "platform/linux/x11/Connection.h"

#include "platform/linux/x11/XErrors.h"

#include <X11/Xatom.h>
#include <X11/extensions/shape.h>

#include <algorithm>

namespace wendrel::plat::x11 {

std::unique_ptr<Connection> Connection::Open(std::string& error) {
    std::unique_ptr<Connection> c(new Connection());
    if (!c->Init(error)) return nullptr;
    return c;
}

bool Connection::Init(std::string& error) {
    InstallErrorHandler();
    dpy_.reset(XOpenDisplay(nullptr));
    if (!dpy_) {
        error = "cannot open the X display (is DISPLAY set?)";
        return false;
    }
    Display* d = dpy_.get();
    screen_ = DefaultScreen(d);
    root_ = RootWindow(d, screen_);
    visual_ = DefaultVisual(d, screen_);
    depth_ = DefaultDepth(d, screen_);
    if (visual_->c_class != TrueColor || depth_ < 15) {
        error = "the X screen is not a true-colour screen";
        return false;
    }
    pixelFormat_ = DescribePixels(d, visual_, depth_);

    const std::string traySelection = "_NET_SYSTEM_TRAY_S" + std::to_string(screen_);
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "_NET_WM_WINDOW_TYPE_TOOLTIP",
                           "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                           "_NET_WM_WINDOW_TYPE_UTILITY",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER",
                           "_NET_WM_STATE_MODAL",
                           "_NET_WM_WINDOW_OPACITY",
                           "_XEMBED",
                           "_XEMBED_INFO",
                           "_NET_SYSTEM_TRAY_OPCODE",
                           traySelection.c_str(),
                           "MANAGER",
                           "_NET_WORKAREA",
                           "_NET_CURRENT_DESKTOP",
                           "_NET_WM_PID"};
    constexpr int kCount = sizeof(Atoms) / sizeof(Atom);
    static_assert(kCount == sizeof(names) / sizeof(names[0]));
    Atom atoms[kCount];
    XInternAtoms(d, const_cast<char**>(names), kCount, False, atoms);
    std::copy(atoms, atoms + kCount, reinterpret_cast<Atom*>(&atoms_));

    // The tray host announces itself on the root window; hot keys arrive there.
    XSelectInput(d, root_, StructureNotifyMask);
    gc_ = XGc(d, root_);
    return true;
}

bool Connection::ShapeAvailable() {
    if (shapeSupport_ == ShapeSupport::Unknown) {
        int event = 0, error = 0;
        shapeSupport_ =
            XShapeQueryExtension(dpy_.get(), &event, &error) ? ShapeSupport::Available : ShapeSupport::Missing;
    }
    return shapeSupport_ == ShapeSupport::Available;
}

PropertyValue Connection::ReadProperty(Window w, Atom property, Atom type, int format, long maxItems) const {
    PropertyValue value;
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_.get(), w, property, 0, maxItems, False, type, &actualType, &actualFormat, &count,
                           &after, &data) == Success &&
        data && actualFormat == format && (type == AnyPropertyType || actualType == type)) {
        value.found = true;
        if (format == 8)
            value.bytes.assign(reinterpret_cast<const char*>(data), count);
        else if (format == 32)
            value.items.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    }
    if (data) XFree(data);
    return value;
}

std::optional<std::string> Connection::RootString(const char* name) const {
    const Atom property = XInternAtom(dpy_.get(), name, True);
    if (property == None) return std::nullopt;
    PropertyValue value = ReadProperty(root_, property, XA_STRING, 8, 1024);
    if (!value.found) return std::nullopt;
    return std::move(value.bytes);
}

void Connection::SetIdentity(Window w, const std::string* title) const {
    XClassHint cls{const_cast<char*>("wendrel"), const_cast<char*>("Wendrel")};
    XSetClassHint(dpy_.get(), w, &cls);
    if (title) SetTitle(w, *title);
}

void Connection::SetTitle(Window w, const std::string& title) const {
    XStoreName(dpy_.get(), w, title.c_str());
    XChangeProperty(dpy_.get(), w, atoms_.netWmName, atoms_.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void Connection::SetWindowType(Window w, Atom type) const {
    const long value = static_cast<long>(type);
    XChangeProperty(dpy_.get(), w, atoms_.netWmWindowType, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&value), 1);
}

// X events first, one at a time: a posted message may follow from one, and
// the condition a handler sets must be seen before anything else runs.  The
// connection is read only once poll says it has something: every other
// call that waits on X queues what it reads on the way.
bool Connection::HandleOne() {
    Display* d = dpy_.get();
    if (QLength(d) == 0 && readable_) {
        readable_ = false;
        XEventsQueued(d, QueuedAfterReading);
    }
    if (QLength(d) == 0) return false;
    XEvent ev;
    XNextEvent(d, &ev);
    if (handler_) handler_(ev);
    return true;
}

// Our requests go out before we sleep.  Xlib reads whatever the server has
// sent whenever it flushes or waits for a reply, and queues it: only with
// nothing of it left unhandled may the wait begin.  With no request made
// since the last flush there is nothing to send, and nothing unread that
// poll would not tell of.
bool Connection::PrepareToWait() {
    Display* d = dpy_.get();
    if (NextRequest(d) != flushedUpTo_) {
        XFlush(d);
        flushedUpTo_ = NextRequest(d);
    }
    return QLength(d) == 0;
}

int Connection::PollFds(pollfd* fds, int room, std::uint64_t) {
    if (room < 1) return 0;
    fds[0] = {ConnectionNumber(dpy_.get()), POLLIN, 0};
    return 1;
}

// The input itself is read by the next step.
void Connection::OnWake(const pollfd* fds, int count) { readable_ = count > 0 && fds[0].revents != 0; }

}  // namespace wendrel::plat::x11
