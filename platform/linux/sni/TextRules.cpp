// Text made fit for the bus.  Ours is the program's own text, but nothing
// invalid may reach libdbus whatever it holds.
#include "platform/linux/sni/TextRules.h"

namespace wendrel::plat::sni {

std::string ValidUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len != 0 && i + len <= s.size() && c != 0;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms and surrogates are invalid too.
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(len == 2 && c < 0xC2) && !(len == 3 && c == 0xE0 && c1 < 0xA0) &&
                 !(len == 3 && c == 0xED && c1 >= 0xA0) && !(len == 4 && c == 0xF0 && c1 < 0x90) &&
                 !(len == 4 && (c > 0xF4 || (c == 0xF4 && c1 >= 0x90)));
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

std::string MenuLabel(const std::string& caption) {
    std::string out;
    for (char c : ValidUtf8(caption)) {
        if (c == '_') out += '_';
        out += c;
    }
    return out;
}

}  // namespace wendrel::plat::sni
