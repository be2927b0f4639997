// The desktop's font as its settings name it: a font description the way
// GTK writes one ("DejaVu Serif 14", "Cantarell, 11", "Noto Sans Bold
// Italic 10", "Monospace 12px"): a family list, style words, and a size in
// points (or in pixels, with "px").  Another program wrote it, so anything
// that does not read as a size or a style word is part of the family, and
// a size out of all reason is none.
#pragma once

#include <string>
#include <string_view>

namespace wendrel::plat::x11 {

// What the popups ask fontconfig for.  Weight, slant and width are in
// fontconfig's own units (FC_WEIGHT_*, FC_SLANT_*, FC_WIDTH_*).
struct FontRequest {
    static constexpr double kDefaultPoints = 10;  // GTK's own default size

    std::string family = "sans-serif";  // a comma-separated list
    double size = kDefaultPoints;       // points, or pixels where `pixels`
    bool pixels = false;
    int weight = 80;  // regular
    int slant = 0;    // roman
    int width = 100;  // normal

    // The size in pixels at `dpi`, within what a popup can show.
    double PixelSize(int dpi) const;
    friend bool operator==(const FontRequest&, const FontRequest&) = default;
};

// The request a description makes; the defaults where it names nothing.
FontRequest ParseFontName(std::string_view description);

}  // namespace wendrel::plat::x11
