// What kind of desktop session the program runs in, apart from X.
#pragma once

#include <cstring>

namespace wendrel::plat::lnx {

// Whether the desktop is a Wayland session (the program then talks to
// XWayland: X sees the pointer only over X windows, and the hot keys act
// only while an X window has the focus), from WAYLAND_DISPLAY and
// XDG_SESSION_TYPE; either may be null.
inline bool IsWaylandSession(const char* waylandDisplay, const char* sessionType) {
    return (waylandDisplay && *waylandDisplay) || (sessionType && std::strcmp(sessionType, "wayland") == 0);
}

}  // namespace wendrel::plat::lnx
