// UTF-8 text as the characters it shows.
#pragma once

#include <string>
#include <string_view>

namespace wendrel::plat::lnx {

// The code points of UTF-8 text; each byte that begins no valid sequence
// (a stray continuation byte, a truncated, overlong or surrogate form, one
// above U+10FFFF) is one U+FFFD, as text viewers show it.
std::u32string CodePoints(std::string_view text);

}  // namespace wendrel::plat::lnx
