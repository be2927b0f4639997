// Text in the desktop's font through FreeType: greyscale antialiased glyphs
// drawn at the size the popup needs, so a popup at 2x has text drawn for 2x
// rather than 1x text multiplied.
//
// Glyphs are hinted lightly (only up and down, so that stems sit on whole
// rows and the letters keep their shapes and widths) and placed at
// fractional pen positions; a line is as wide as its unhinted advances, and
// grows with the size exactly.  A character the desktop's font lacks is
// drawn in the first of fontconfig's other matches that has it.
#pragma once

#include "platform/linux/x11/FontFiles.h"
#include "platform/linux/x11/PopupText.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace wendrel::plat::x11 {

// The fonts, opened once; each call names the pixel size.
class FreeTypeText {
public:
    // The fonts to draw with, best first (FontFiles::Match; their character
    // sets are kept, the match need not outlive this); null with a reason
    // where FreeType opens none of them.
    static std::unique_ptr<FreeTypeText> Open(const FontCalls& f, const std::vector<FontFile>& files, double pixelSize,
                                              std::string& error);
    ~FreeTypeText();
    FreeTypeText(const FreeTypeText&) = delete;
    FreeTypeText& operator=(const FreeTypeText&) = delete;

    TextMetrics Metrics(double pixelSize);
    double Width(std::string_view text, double pixelSize);
    void Draw(Picture& on, double x, int baseline, std::string_view text, std::uint32_t rgb, double pixelSize);

private:
    struct Face {
        FontFile file;
        FT_Face face = nullptr;  // opened when first needed
        bool failed = false;
        double size = 0;  // the pixel size it is set to
    };
    // A character's glyph: which face, which glyph there.
    struct Glyph {
        Face* face = nullptr;
        FT_UInt index = 0;
    };

    FreeTypeText(const FontCalls& f, FT_Library lib) : f_(f), lib_(lib) {}
    // The face opened and set to the pixel size; null where it cannot be.
    FT_Face Ready(Face& face, double pixelSize);
    Glyph GlyphFor(char32_t c, double pixelSize);
    double Advance(const Glyph& g, double pixelSize);

    const FontCalls& f_;
    FT_Library lib_;
    std::vector<std::unique_ptr<Face>> faces_;
    std::unordered_map<char32_t, Glyph> glyphs_;  // the same at every size
};

// The text of one popup: the fonts at its size, kept while the popup
// lives, whatever size or font the next popup asks for.
class FreeTypeAtSize final : public PopupText {
public:
    FreeTypeAtSize(std::shared_ptr<FreeTypeText> fonts, double pixelSize)
        : fonts_(std::move(fonts)), size_(pixelSize) {}
    TextMetrics Metrics() override { return fonts_->Metrics(size_); }
    double Width(std::string_view text) override { return fonts_->Width(text, size_); }
    void Draw(Picture& on, double x, int baseline, std::string_view text, std::uint32_t rgb) override {
        fonts_->Draw(on, x, baseline, text, rgb, size_);
    }
    bool AtScale() const override { return true; }

private:
    std::shared_ptr<FreeTypeText> fonts_;
    double size_;
};

}  // namespace wendrel::plat::x11
