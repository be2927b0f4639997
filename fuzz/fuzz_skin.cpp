// Plays whoever made the skin file handed to wendrel-snapshot --skin: the
// bytes go through the tool's own loading (its size checks before and
// after decoding, the bitmap decoder) and, for a skin that loads, the
// shape cut from it and the picture drawn, as the tool renders it.
//
// The file lives in a scratch folder of this process; a skin the tool
// refuses must be refused with its reason (std::runtime_error), never by
// anything else.
#include "tools/snapshot/Snapshot.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

struct ScratchFile {
    std::string folder, path;
    ScratchFile() {
        char dir[] = "/tmp/wendrel-fuzz-skin-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        folder = dir;
        path = folder + "/skin.bmp";
    }
    ~ScratchFile() {
        unlink(path.c_str());
        rmdir(folder.c_str());
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static ScratchFile file;
    std::FILE* f = std::fopen(file.path.c_str(), "wb");
    if (!f) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    wendrel::snapshot::Options options;
    options.volume = 0x80004000;
    options.skin = file.path;
    try {
        const wendrel::snapshot::Rgba image = wendrel::snapshot::Render(options);
        if (image.bytes.size() != static_cast<std::size_t>(image.width) * image.height * 4) std::abort();
    } catch (const std::runtime_error&) {
        // refused, with its reason: what the tool prints
    }
    return 0;
}
