// Text for our own small windows (see Text.h).
#include "platform/linux/x11/Text.h"

namespace wendrel::plat::x11 {

// Loads one core X font on first use, measures and draws single lines with it, and splits text
// into such lines. Width and Draw both go through Font, which keeps the first listed name the
// server can load. If none loads, nothing is remembered and the next call asks again.
XFontStruct* Text::Font() {
    if (font_.get()) return font_.get();
    static const char* const kNames[] = {"-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1",
                                         "-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1", "fixed"};
    for (const char* name : kNames) {
        if (XFontStruct* f = XLoadQueryFont(x_.display(), name)) {
            font_ = XFontOwner(x_.display(), f);
            break;
        }
    }
    return font_.get();
}

int Text::Width(const std::string& s) {
    XFontStruct* f = Font();
    // The fallback counts bytes, 6 pixels each: 5 bytes give 30.
    return f ? XTextWidth(f, s.data(), static_cast<int>(s.size())) : 6 * static_cast<int>(s.size());
}

void Text::Draw(Drawable d, GC gc, int x, int baseline, const std::string& s) {
    if (XFontStruct* f = Font()) XSetFont(x_.display(), gc, f->fid);
    XDrawString(x_.display(), d, gc, x, baseline, s.data(), static_cast<int>(s.size()));
}

std::vector<std::string> SplitLines(const std::string& text) {
    // Starting with one line keeps back() valid and makes empty text one empty line; a trailing
    // break likewise leaves an empty last line.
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
