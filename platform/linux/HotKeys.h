// What the hot keys need to know of the desktop, apart from X.
#pragma once

namespace wendrel::plat::x11 {

// Whether the desktop is a Wayland session (the program then talks to
// XWayland), from WAYLAND_DISPLAY and XDG_SESSION_TYPE; either may be null.
bool IsWaylandSession(const char* waylandDisplay, const char* sessionType);

}  // namespace wendrel::plat::x11
