// Text for our own small windows (menu, message box, hint): one core X font,
// loaded when first needed, and colours in the screen's pixel format.
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/Pixels.h"

namespace wendrel::plat::x11 {

// Measures and draws 8-bit text in one shared font and breaks text into lines. TextWidth and
// DrawText both get the font from Font, which keeps the first name the server can load; while none
// loads, each call tries the whole list again.
XFontStruct* LinuxPlatform::Font() {
    if (font_.get()) return font_.get();
    static const char* const kNames[] = {"-misc-fixed-medium-r-semicondensed--13-*-*-*-*-*-iso8859-1",
                                         "-*-helvetica-medium-r-normal--12-*-*-*-*-*-iso8859-1", "fixed"};
    for (const char* name : kNames) {
        if (XFontStruct* f = XLoadQueryFont(dpy_.get(), name)) {
            font_ = XFontOwner(dpy_.get(), f);
            break;
        }
    }
    return font_.get();
}

unsigned long LinuxPlatform::Pixel(std::uint32_t rgb) const { return RgbToPixel(visual_, rgb); }

int LinuxPlatform::TextWidth(const std::string& s) {
    XFontStruct* f = Font();
    // Without a font the width is a guess of 6 pixels a byte, so "Quit" gives 24.
    return f ? XTextWidth(f, s.data(), static_cast<int>(s.size())) : 6 * static_cast<int>(s.size());
}

void LinuxPlatform::DrawText(Drawable d, GC gc, int x, int baseline, const std::string& s) {
    // With no font loaded, the GC draws in whatever font it already has.
    if (XFontStruct* f = Font()) XSetFont(dpy_.get(), gc, f->fid);
    XDrawString(dpy_.get(), d, gc, x, baseline, s.data(), static_cast<int>(s.size()));
}

// The result holds at least one line, even for empty text, and a final break adds an empty one:
// "a\r\nb\n" gives "a", "b", "".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Steps over the \n of a \r\n pair, which would otherwise count as a second break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

}  // namespace wendrel::plat::x11
