// Text in one core X font, where FreeType or fontconfig cannot give us the
// desktop's font (FontLibs.h, FontFiles.h): the misc-fixed font that every
// X server has, loaded when first needed, in its one size.  A popup in it is
// laid out and drawn at 1x and multiplied to the desktop's scale.  The
// glyphs are drawn by the server into a pixmap and read back, once a line.
#pragma once

#include "platform/linux/x11/Connection.h"
#include "platform/linux/x11/PopupText.h"

#include <string>
#include <vector>

namespace wendrel::plat::x11 {

class CoreText final : public PopupText {
public:
    explicit CoreText(Connection& x) : x_(x) {}

    TextMetrics Metrics() override;
    double Width(std::string_view text) override;
    void Draw(Picture& on, double x, int baseline, std::string_view text, std::uint32_t rgb) override;
    bool AtScale() const override { return false; }

private:
    // Null where the server has none of the fonts we ask for; the sizes
    // then fall back to a fixed guess and nothing is drawn.
    XFontStruct* Font();
    // The characters as the font indexes them: UCS-2 for a font of
    // ISO 10646, Latin-1 for another; '?' for what it cannot hold.
    std::vector<XChar2b> Chars(std::string_view text);

    Connection& x_;
    XFontOwner font_;
    bool tried_ = false;
    bool unicode_ = false;
};

// Lines of a text separated by CR LF, CR alone or LF alone.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace wendrel::plat::x11
