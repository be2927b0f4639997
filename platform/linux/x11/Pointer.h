// Where the pointer is.  While it is inside a window of ours that X reports
// every move in (the tray icon, the level window), the position X last gave
// is where it is, and the 80 ms tracking tick costs no round trip; anywhere
// else X is asked at the moment.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/x11/Connection.h"

namespace wendrel::plat::x11 {

class Pointer {
public:
    explicit Pointer(Connection& x) : x_(x) {}

    // Follows an event; `ours` says whether a window entered is one of ours
    // that reports every move.
    void Track(const XEvent& ev, bool ours) {
        switch (ev.type) {
        case MotionNotify: last_ = Point{ev.xmotion.x_root, ev.xmotion.y_root}; break;
        case ButtonPress:
        case ButtonRelease: last_ = Point{ev.xbutton.x_root, ev.xbutton.y_root}; break;
        case EnterNotify:
            last_ = Point{ev.xcrossing.x_root, ev.xcrossing.y_root};
            // Only an ordinary entry: under a grab, moves go to the grabbing window.
            if (ev.xcrossing.mode == NotifyNormal && ours) in_ = ev.xcrossing.window;
            break;
        case LeaveNotify:
            last_ = Point{ev.xcrossing.x_root, ev.xcrossing.y_root};
            if (ev.xcrossing.window == in_) in_ = 0;
            break;
        default: break;
        }
    }
    // The window is going, or hides: the pointer is no longer known to be in it.
    void Forget(Window w) {
        if (w != 0 && w == in_) in_ = 0;
    }
    // The position last seen, without asking X.
    Point Last() const { return last_; }
    Point Position() {
        if (in_ != 0) return last_;
        Window rootRet = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (XQueryPointer(x_.display(), x_.root(), &rootRet, &child, &rx, &ry, &wx, &wy, &mask)) last_ = Point{rx, ry};
        return last_;
    }

private:
    Connection& x_;
    Point last_;
    Window in_ = 0;  // entered normally and not left since; 0 when elsewhere
};

}  // namespace wendrel::plat::x11
