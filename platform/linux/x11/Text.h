// Text for our own small windows (menu, message box, tips): one core X font,
// loaded when first needed.
#pragma once

#include "platform/linux/x11/Connection.h"

#include <string>
#include <vector>

namespace wendrel::plat::x11 {

class Text {
public:
    explicit Text(Connection& x) : x_(x) {}

    // Null where the server has none of the fonts we ask for; the sizes
    // below then fall back to a fixed guess and nothing is drawn.
    XFontStruct* Font();
    int Ascent() { return Font() ? Font()->ascent : 10; }
    // A line's height without leading.
    int LineHeight() { return Font() ? Font()->ascent + Font()->descent : 13; }
    int Width(const std::string& s);
    void Draw(Drawable d, GC gc, int x, int baseline, const std::string& s);

private:
    Connection& x_;
    XFontOwner font_;
};

// Lines of a text separated by CR LF, CR alone or LF alone.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace wendrel::plat::x11
