// wendrel-snapshot --volume WORD [--muted] [--skin FILE.bmp | --icon SIZE] OUT.png
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Snapshot.h"

// Turns the command line into one rendered PNG; the exit status is 2 for arguments that do not
// parse, 1 when rendering or writing throws.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = wendrel::snapshot::ParseArguments(args, &error);
    if (!options) {
        std::fprintf(stderr, "wendrel-snapshot: %s\n%s", error.c_str(), wendrel::snapshot::Usage().c_str());
        return 2;
    }
    try {
        // Render runs to its end before WritePng is entered, so an unreadable skin throws before
        // the output is touched.
        wendrel::snapshot::WritePng(wendrel::snapshot::Render(*options), options->output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wendrel-snapshot: %s\n", e.what());
        return 1;
    }
    return 0;
}
