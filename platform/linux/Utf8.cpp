// UTF-8 decoding (see Utf8.h).
#include "platform/linux/Utf8.h"

namespace wendrel::plat::lnx {

// The lead byte gives the length and its own payload bits, and each continuation byte adds six
// more: E2 82 AC goes from 2 to 0x82 to 0x20AC, the euro sign.
std::u32string CodePoints(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; ok && k < len; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = cp << 6 | (cc & 0x3F);
        }
        // The shortest form only, and no surrogates.
        static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        // kLeast is indexed by length, so C0 80 decodes to 0, falls below 0x80 and is refused.
        ok = ok && cp >= kLeast[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out += cp;
            i += len;
        } else {
            out += U'\uFFFD';
            // Just one byte is skipped, so a valid character right after a broken lead byte is
            // still found.
            ++i;
        }
    }
    return out;
}

}  // namespace wendrel::plat::lnx
