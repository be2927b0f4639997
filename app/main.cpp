// The program entry: the one place, besides the tests, that names a backend.
#include "app/Program.h"
#include "platform/Native.h"

int main() {
    auto platform = wendrel::plat::MakeNativePlatform();
    if (!platform) return 1;  // no window system to run on; the backend said why
    return wendrel::RunProgram(*platform);
}
