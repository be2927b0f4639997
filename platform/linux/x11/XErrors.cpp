// Records X errors instead of ending the process (see XErrors.h).
#include "platform/linux/x11/XErrors.h"

namespace wendrel::plat::x11 {

namespace {

unsigned long g_lastErrorSerial = 0;

int RecordError(Display*, XErrorEvent* e) {
    g_lastErrorSerial = e->serial;
    return 0;
}

}  // namespace

void InstallErrorHandler() { XSetErrorHandler(RecordError); }

ErrorTrap::ErrorTrap(Display* d) : d_(d), firstSerial_(NextRequest(d)) {}

bool ErrorTrap::Failed() const {
    XSync(d_, False);
    return g_lastErrorSerial >= firstSerial_;
}

}  // namespace wendrel::plat::x11
