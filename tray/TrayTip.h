// The icon's tip: the level and the mute switch, as the bar shows them.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

namespace wendrel {

// "Wendrel: 46 %. Double-click for menu." for a shell's line, "Wendrel:
// muted (46 %). ..." while muted; for a host with titled tooltips the title
// "Wendrel" over "46 %" or "Muted (46 %)", without the advice about the
// menu, which such a host opens its own way.  At the sound server's highest
// level the line is 50 characters, within the shell's 63.  Written into
// `out`, whose strings keep their room from one step to the next.
void LevelTip(std::uint32_t percent, bool muted, plat::TrayTip& out);

}  // namespace wendrel
