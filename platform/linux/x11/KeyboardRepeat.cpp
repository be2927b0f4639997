// The keyboard's auto-repeat (see KeyboardRepeat.h).
#include "platform/linux/x11/KeyboardRepeat.h"

#include <X11/XKBlib.h>

namespace wendrel::plat::x11 {

portal::RepeatRate KeyboardRepeat(Connection& x) {
    portal::RepeatRate rate;
    unsigned delay = 0, interval = 0;
    // Both values must be nonzero to be taken; otherwise both defaults stay, so a server's delay
    // is never paired with a default interval.
    if (XkbGetAutoRepeatRate(x.display(), XkbUseCoreKbd, &delay, &interval) && delay > 0 && interval > 0) {
        rate.delayMs = delay;
        rate.intervalMs = interval;
    }
    return rate;
}

}  // namespace wendrel::plat::x11
