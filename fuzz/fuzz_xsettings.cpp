// Plays the settings manager's property (_XSETTINGS_SETTINGS, which any
// client that owns the selection may write), then the font description
// found in it, then the input itself as a description: the desktop's font
// comes from another process's bytes.  Whatever they are, the popups get a
// font request with a size they can draw.
#include "platform/linux/x11/FontName.h"
#include "platform/linux/x11/XSettings.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void CheckRequest(const wendrel::plat::x11::FontRequest& r) {
    for (const int dpi : {0, 96, 960}) {
        const double px = r.PixelSize(dpi);
        if (!(px >= 4 && px <= 256)) std::abort();
    }
    if (r.family.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace wendrel::plat::x11;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto font = XSettingsString(bytes, "Gtk/FontName")) CheckRequest(ParseFontName(*font));
    XSettingsString(bytes, "Net/ThemeName");
    CheckRequest(ParseFontName(bytes));
    return 0;
}
