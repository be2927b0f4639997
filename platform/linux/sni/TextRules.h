// The rules for text we put on the bus: only valid UTF-8 goes out (libdbus
// refuses anything else), and a menu caption becomes a dbusmenu label.
#pragma once

#include <string>

namespace wendrel::plat::sni {

// The text with every byte that does not begin a valid UTF-8 sequence (a
// stray continuation byte, a truncated, overlong or surrogate form, one
// above U+10FFFF, a NUL) replaced by '?'.
std::string ValidUtf8(const std::string& s);

// A menu caption as dbusmenu reads labels: an underscore marks a mnemonic,
// so a literal one is doubled.  Every other character shows as it is, as
// in our own popup menu.
std::string MenuLabel(const std::string& caption);

}  // namespace wendrel::plat::sni
