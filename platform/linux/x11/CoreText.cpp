// Text in a core X font (see CoreText.h).
#include "platform/linux/x11/CoreText.h"

#include "platform/linux/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace wendrel::plat::x11 {

namespace {

// Measures and draws text with a font held by the X server, for use on a Picture in memory. Font
// loads the font on first use and settles unicode_, which Chars needs to turn UTF-8 into the
// font's 16-bit characters. Width and Draw both go through Chars, so the measured text is the
// drawn text. Draw lets the server paint into a pixmap, fetches that as an image, which ImageFree
// releases, and copies the text's pixels.
struct ImageFree {
    void operator()(XImage* img) const {
        if (img) XDestroyImage(img);
    }
};

}  // namespace

XFontStruct* CoreText::Font() {
    if (tried_) return font_.get();
    // Set before the attempt, so a failure is remembered too: later calls return null without
    // asking the server again.
    tried_ = true;
    // The ISO 10646 misc-fixed first, which shows most of what UTF-8 can
    // say; then the Latin-1 fonts every server has had.
    static const char* const kNames[] = {"-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso10646-1",
                                         "-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1",
                                         "-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1", "fixed"};
    for (const char* name : kNames) {
        if (XFontStruct* f = XLoadQueryFont(x_.display(), name)) {
            font_ = XFontOwner(x_.display(), f);
            unicode_ = std::strstr(name, "iso10646") != nullptr;
            break;
        }
    }
    return font_.get();
}

TextMetrics CoreText::Metrics() {
    TextMetrics m;
    if (XFontStruct* f = Font()) {
        m.ascent = f->ascent;
        m.descent = f->descent;
    }
    // The line height serves as both em and spacing: ascent 11 and descent 2 give 13.
    m.em = m.spacing = m.ascent + m.descent;
    return m;
}

std::vector<XChar2b> CoreText::Chars(std::string_view text) {
    // Called for its effect on unicode_, which the limit below depends on.
    Font();
    std::vector<XChar2b> out;
    const char32_t limit = unicode_ ? 0xFFFF : 0xFF;
    for (char32_t c : lnx::CodePoints(text)) {
        // Control characters vanish, line breaks and tabs included, so text of several lines has
        // to be split beforehand.
        if (c < 0x20) continue;
        if (c > limit) c = '?';
        // High byte first: U+20AC becomes 0x20, 0xAC.
        out.push_back({static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c & 0xFF)});
    }
    return out;
}

double CoreText::Width(std::string_view text) {
    const std::vector<XChar2b> chars = Chars(text);
    XFontStruct* f = Font();
    // Without a font, each character counts as 6 pixels, so five give 30.
    return f ? XTextWidth16(f, chars.data(), static_cast<int>(chars.size())) : 6.0 * static_cast<double>(chars.size());
}

void CoreText::Draw(Picture& on, double x, int baseline, std::string_view text, std::uint32_t rgb) {
    XFontStruct* f = Font();
    if (!f) return;
    const std::vector<XChar2b> chars = Chars(text);
    const int width = XTextWidth16(f, chars.data(), static_cast<int>(chars.size()));
    const int height = f->ascent + f->descent;
    // X refuses a pixmap with a zero side.
    if (chars.empty() || width <= 0 || height <= 0) return;
    Display* d = x_.display();
    // White on black in a pixmap of the screen's depth; every pixel that is
    // not black is the text's.
    const XPixmap pixmap(d, XCreatePixmap(d, x_.root(), static_cast<unsigned>(width), static_cast<unsigned>(height),
                                          static_cast<unsigned>(x_.depth())));
    const XGc gc(d, pixmap.get());
    XSetForeground(d, gc.get(), x_.Pixel(0x000000));
    // A new pixmap's contents are undefined, so it is blacked out first.
    XFillRectangle(d, pixmap.get(), gc.get(), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSetForeground(d, gc.get(), x_.Pixel(0xFFFFFF));
    XSetFont(d, gc.get(), f->fid);
    XDrawString16(d, pixmap.get(), gc.get(), 0, f->ascent, chars.data(), static_cast<int>(chars.size()));
    const std::unique_ptr<XImage, ImageFree> img(XGetImage(d, pixmap.get(), 0, 0, static_cast<unsigned>(width),
                                                           static_cast<unsigned>(height), AllPlanes, ZPixmap));
    if (!img) return;
    const unsigned long black = x_.Pixel(0x000000);
    // The pixmap's row 0 is the ascent above the baseline: baseline 20 and ascent 11 start at row
    // 9.
    const int left = static_cast<int>(std::lround(x)), top = baseline - f->ascent;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const int px = left + col, py = top + row;
            // Text may start or end outside the picture; only the part inside is written.
            if (px < 0 || py < 0 || px >= on.width || py >= on.height) continue;
            if (XGetPixel(img.get(), col, row) != black)
                on.pixels[static_cast<std::size_t>(py) * static_cast<std::size_t>(on.width) +
                          static_cast<std::size_t>(px)] = rgb;
        }
}

std::vector<std::string> SplitLines(const std::string& text) {
    // Starting with one line means empty text gives one empty line, and "a\r\nb\n" gives "a", "b"
    // and "".
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

}  // namespace wendrel::plat::x11
