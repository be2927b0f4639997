// The program entry: the one place, besides the tests, that names a backend.
#include "app/Program.h"
#include "platform/Native.h"

int main() {
    auto platform = wendrel::plat::MakeNativePlatform();
    return wendrel::RunProgram(*platform);
}
