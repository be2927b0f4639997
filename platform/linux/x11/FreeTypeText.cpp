// Text through FreeType (see FreeTypeText.h).
#include "platform/linux/x11/FreeTypeText.h"

#include "platform/linux/Utf8.h"

#include <algorithm>
#include <cmath>

namespace wendrel::plat::x11 {

namespace {

// FreeType's fixed-point values (26.6 and 16.16) in pixels.
double Pixels26(FT_Pos v) { return static_cast<double>(v) / 64.0; }
// 65536 is one pixel: 491520 gives 7.5.
double Pixels16(FT_Fixed v) { return static_cast<double>(v) / 65536.0; }

// Characters a line of ours has no business drawing as a glyph.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

// Blends a coverage of 0-255 of rgb over the picture's pixel.
void Blend(Picture& on, int x, int y, unsigned coverage, std::uint32_t rgb) {
    // Clipping is done here for each pixel, so Draw may pass glyphs that lie partly or wholly
    // outside the picture.
    if (coverage == 0 || x < 0 || y < 0 || x >= on.width || y >= on.height) return;
    std::uint32_t& px =
        on.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(on.width) + static_cast<std::size_t>(x)];
    std::uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const unsigned back = (px >> shift) & 0xFF, fore = (rgb >> shift) & 0xFF;
        // Adding 127 rounds to nearest: black at coverage 128 over white gives (255 * 127 + 127) /
        // 255 = 127. Coverage 255 gives exactly the text's colour.
        const unsigned v = (back * (255 - coverage) + fore * coverage + 127) / 255;
        out |= v << shift;
    }
    px = out;
}

}  // namespace

// Only fonts up to the first usable one are opened here; the rest wait until GlyphFor needs them.
// On failure the half-built object's destructor closes the library.
std::unique_ptr<FreeTypeText> FreeTypeText::Open(const FontCalls& f, const std::vector<FontFile>& files,
                                                 double pixelSize, std::string& error) {
    FT_Library lib = nullptr;
    if (f.FT_Init_FreeType(&lib) != 0) {
        error = "FreeType does not start";
        return nullptr;
    }
    std::unique_ptr<FreeTypeText> text(new FreeTypeText(f, lib));
    for (const auto& file : files) {
        FontFile kept = file;
        // The caller's charset lasts only until the next FontFiles::Match, so a reference of our
        // own is taken.
        if (kept.charset) kept.charset = f.FcCharSetCopy(kept.charset);
        text->faces_.push_back(std::make_unique<Face>(Face{kept}));
    }
    // The first font that opens is the one the text is measured by.
    while (!text->faces_.empty() && !text->Ready(*text->faces_.front(), pixelSize)) {
        // Erasing a Face does not release its charset, and the destructor sees only the faces
        // still listed. Ready has already closed the font itself.
        if (FcCharSet* charset = text->faces_.front()->file.charset) f.FcCharSetDestroy(charset);
        text->faces_.erase(text->faces_.begin());
    }
    if (text->faces_.empty()) {
        error = "no font file opens";
        return nullptr;
    }
    return text;
}

FreeTypeText::~FreeTypeText() {
    // Faces are closed before the library that made them.
    for (auto& face : faces_) {
        if (face->face) f_.FT_Done_Face(face->face);
        if (face->file.charset) f_.FcCharSetDestroy(face->file.charset);
    }
    f_.FT_Done_FreeType(lib_);
}

// Opens the font at first use and sets its size only when it changes. The FT_Face holds a single
// size and is shared by texts of several sizes, so each use must go through here first. A font
// that fails to open or to take a size is marked failed and not tried again.
FT_Face FreeTypeText::Ready(Face& face, double pixelSize) {
    if (face.failed) return nullptr;
    if (!face.face) {
        if (f_.FT_New_Face(lib_, face.file.path.c_str(), face.file.index, &face.face) != 0) {
            face.face = nullptr;
            face.failed = true;
            return nullptr;
        }
    }
    if (face.size != pixelSize) {
        FT_Error err = 0;
        if (FT_IS_SCALABLE(face.face)) {
            // At 72 DPI a point is a pixel, so the size passes as pixels in 26.6: 13.333 becomes
            // 853.
            const auto size = static_cast<FT_F26Dot6>(std::lround(pixelSize * 64));
            err = f_.FT_Set_Char_Size(face.face, 0, size, 72, 72);
        } else if (face.face->num_fixed_sizes > 0) {
            // A bitmap font: its strike nearest the size.
            int best = 0;
            // For 14 pixels among strikes of 10, 13 and 16, this picks 13; on a tie the earlier
            // strike stays.
            for (int i = 1; i < face.face->num_fixed_sizes; ++i)
                if (std::abs(Pixels26(face.face->available_sizes[i].y_ppem) - pixelSize) <
                    std::abs(Pixels26(face.face->available_sizes[best].y_ppem) - pixelSize))
                    best = i;
            err = f_.FT_Select_Size(face.face, best);
        } else {
            err = 1;
        }
        if (err != 0) {
            f_.FT_Done_Face(face.face);
            face.face = nullptr;
            face.failed = true;
            return nullptr;
        }
        face.size = pixelSize;
    }
    return face.face;
}

TextMetrics FreeTypeText::Metrics(double pixelSize) {
    TextMetrics m;
    FT_Face face = Ready(*faces_.front(), pixelSize);
    if (!face) return m;
    m.em = pixelSize;
    if (FT_IS_SCALABLE(face) && face->units_per_EM > 0 && face->ascender > 0) {
        // From the font's own units, unrounded, so that they scale exactly.
        const double unit = pixelSize / face->units_per_EM;
        // With 2048 units per em at 16 pixels, a unit is 1/128 pixel: an ascender of 1901 gives
        // about 14.85. Descenders are negative below the baseline, hence the sign change.
        m.ascent = face->ascender * unit;
        m.descent = -face->descender * unit;
        m.spacing = std::max(face->height * unit, m.ascent + m.descent);
    } else {
        m.ascent = Pixels26(face->size->metrics.ascender);
        m.descent = -Pixels26(face->size->metrics.descender);
        m.spacing = std::max(Pixels26(face->size->metrics.height), m.ascent + m.descent);
    }
    // Metrics that make no sense give way to fixed shares of the size: 16 pixels gives 12.8, 3.2
    // and 19.2. The negated test also catches a NaN ascent.
    if (!(m.ascent > 0) || m.descent < 0 || m.ascent + m.descent > 4 * pixelSize) {
        m.ascent = pixelSize * 0.8;
        m.descent = pixelSize * 0.2;
        m.spacing = pixelSize * 1.2;
    }
    return m;
}

FreeTypeText::Glyph FreeTypeText::GlyphFor(char32_t c, double pixelSize) {
    // The key is the character alone, since a glyph index does not depend on the size.
    if (const auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    Glyph g;
    // The first font is asked whatever its charset says. For the others the charset is checked
    // before Ready, which avoids opening files that lack the character.
    for (auto& face : faces_) {
        // The match's character set says which font has it; FreeType's
        // own map is the last word.
        if (&face != &faces_.front() && face->file.charset && !f_.FcCharSetHasChar(face->file.charset, c)) continue;
        FT_Face ft = Ready(*face, pixelSize);
        if (!ft) continue;
        if (const FT_UInt index = f_.FT_Get_Char_Index(ft, c)) {
            g = {face.get(), index};
            break;
        }
    }
    // None has it: the first font's own sign for a missing glyph.
    if (!g.face) g = {faces_.front().get(), 0};
    // A missing glyph is remembered too, so the search through the fonts is not repeated.
    glyphs_[c] = g;
    return g;
}

// Unhinted advances keep their fractions and scale with the size. Width and Draw both use them, so
// the measured width matches where the pen ends.
double FreeTypeText::Advance(const Glyph& g, double pixelSize) {
    FT_Face face = Ready(*g.face, pixelSize);
    FT_Fixed advance = 0;
    if (!face || f_.FT_Get_Advance(face, g.index, FT_LOAD_NO_HINTING, &advance) != 0) return 0;
    return Pixels16(advance);
}

double FreeTypeText::Width(std::string_view text, double pixelSize) {
    double width = 0;
    for (const char32_t c : lnx::CodePoints(text))
        if (!IsControl(c)) width += Advance(GlyphFor(c, pixelSize), pixelSize);
    return width;
}

void FreeTypeText::Draw(Picture& on, double x, int baseline, std::string_view text, std::uint32_t rgb,
                        double pixelSize) {
    double pen = x;
    for (const char32_t c : lnx::CodePoints(text)) {
        if (IsControl(c)) continue;
        const Glyph g = GlyphFor(c, pixelSize);
        FT_Face face = Ready(*g.face, pixelSize);
        // Advance would give 0 here as well, so skipping the glyph agrees with Width.
        if (!face) continue;
        const double advance = Advance(g, pixelSize);
        // A glyph that does not load leaves a gap of its own width, and those after it keep their
        // places.
        if (f_.FT_Load_Glyph(face, g.index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) != 0) {
            pen += advance;
            continue;
        }
        FT_GlyphSlot slot = face->glyph;
        // The whole part places the bitmap and the rest shifts the outline: a pen at 12.3 gives
        // column 12 and a shift of 19/64. floor keeps the rest positive for a negative pen too.
        const double whole = std::floor(pen);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE)
            f_.FT_Outline_Translate(&slot->outline, static_cast<FT_Pos>(std::lround((pen - whole) * 64)), 0);
        if (slot->format == FT_GLYPH_FORMAT_BITMAP || f_.FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = slot->bitmap;
            // bitmap_top counts upwards from the baseline while rows count downwards: baseline 20
            // and top 11 start at row 9.
            const int left = static_cast<int>(whole) + slot->bitmap_left, top = baseline - slot->bitmap_top;
            for (unsigned row = 0; row < b.rows; ++row) {
                const unsigned char* line = b.buffer + static_cast<std::ptrdiff_t>(row) * b.pitch;
                for (unsigned col = 0; col < b.width; ++col) {
                    unsigned coverage = 0;
                    // Grey levels are stretched to 0-255. One-bit rows hold the leftmost pixel in
                    // the highest bit, so column 10 is bit 5 of byte 1. Other pixel modes keep
                    // coverage 0 and draw nothing.
                    if (b.pixel_mode == FT_PIXEL_MODE_GRAY)
                        coverage = line[col] * 255u / std::max(1u, static_cast<unsigned>(b.num_grays) - 1);
                    else if (b.pixel_mode == FT_PIXEL_MODE_MONO)
                        coverage = (line[col / 8] >> (7 - col % 8)) & 1 ? 255 : 0;
                    Blend(on, left + static_cast<int>(col), top + static_cast<int>(row), coverage, rgb);
                }
            }
        }
        pen += advance;
    }
}

}  // namespace wendrel::plat::x11
