// The program entry, in its steps, so that tests can run the real start-up
// on a simulated platform and look in between.
#pragma once

#include "platform/Platform.h"

namespace wendrel {

// Makes the application object, sets it up and builds the level window.
void StartProgram(plat::Platform& platform);
// Frees the level window with its components, then the application object.
void EndProgram();
// The whole run: start, message loop, end.  The exit code is 0.
int RunProgram(plat::Platform& platform);

}  // namespace wendrel
