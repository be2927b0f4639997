// The keyboard's auto-repeat, as the X server has it: how long a key is
// held before it repeats, and how often it repeats then.
#pragma once

#include "platform/linux/portal/HoldRepeat.h"
#include "platform/linux/x11/Connection.h"

namespace wendrel::plat::x11 {

// The server's defaults where it will not say.
portal::RepeatRate KeyboardRepeat(Connection& x);

}  // namespace wendrel::plat::x11
