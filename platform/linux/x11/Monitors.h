// The monitor a point is on, its work area and the desktop's DPI, read from
// the server each time they are asked for: when the level window is about
// to be placed, when a menu, box or tip opens.  Nothing is kept from
// start-up and no root property is watched, so a screen resized with
// xrandr, a monitor plugged in or a new Xft.dpi is seen at the next hover
// without a wake-up while the program idles.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/x11/Connection.h"

namespace wendrel::plat::x11 {

// The monitor under p (the nearest where none is), the desktop's work area
// on it, and the desktop's DPI.
MonitorArea MonitorAt(const Connection& x, Point p);

// Where the pointer is on the screen, read from the server now.
Point PointerOnScreen(const Connection& x);

// The screen as it is now (Xlib's own size is the one at start-up).
Rect CurrentScreen(const Connection& x);

}  // namespace wendrel::plat::x11
