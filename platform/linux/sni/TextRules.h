// The rules for text we put on the bus: only valid UTF-8 goes out (libdbus
// refuses anything else), and a menu caption becomes a dbusmenu label.
#pragma once

#include <string>

namespace wendrel::plat::sni {

// The text with every byte that does not begin a valid UTF-8 sequence (a
// stray continuation byte, a truncated, overlong or surrogate form, one
// above U+10FFFF, a NUL) replaced by '?'.
std::string ValidUtf8(const std::string& s);

// A menu caption, written as Windows menus take it ("&" before the
// mnemonic character, "&&" for an ampersand), as dbusmenu reads labels: an
// underscore marks the mnemonic, so "&" becomes "_", "&&" "&", and a
// literal underscore is doubled.
std::string MenuLabel(const std::string& caption);

}  // namespace wendrel::plat::sni
