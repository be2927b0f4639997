// X protocol errors.  Xlib's default handler ends the process on any error,
// and some errors are ordinary for us (a tray host that vanished takes our
// icon window with it; a key combination may already be grabbed), so the
// backend installs a handler that only records them, and an ErrorTrap to ask
// whether the requests made while it lived were refused.
#pragma once

#include <X11/Xlib.h>

namespace wendrel::plat::x11 {

void InstallErrorHandler();

class ErrorTrap {
public:
    explicit ErrorTrap(Display* d);
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    // Waits for the server's answers to everything sent so far.
    bool Failed() const;

private:
    Display* d_;
    unsigned long firstSerial_;
};

}  // namespace wendrel::plat::x11
