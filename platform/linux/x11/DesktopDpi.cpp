// The desktop's DPI (see DesktopDpi.h).
#include "platform/linux/x11/DesktopDpi.h"

#include <string>

namespace wendrel::plat::x11 {

namespace {

// Beyond these no desktop is set: 10 times the usual 96 is a scale of 10.
constexpr std::int32_t kMinDpi = 24, kMaxDpi = 960;
constexpr std::int32_t kMaxGdkScale = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A decimal number as Xft takes it ("96", "120.0", "144.5"), rounded to
// the nearest whole DPI; none for anything else or out of range.
std::optional<std::int32_t> ParseDpi(std::string_view s) {
    std::int64_t whole = 0;
    std::size_t i = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        whole = whole * 10 + (s[i] - '0');
        if (whole > kMaxDpi) return std::nullopt;
    }
    if (i == 0) return std::nullopt;
    bool roundUp = false;
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (i < s.size() && IsDigit(s[i])) roundUp = s[i] >= '5';
        while (i < s.size() && IsDigit(s[i])) ++i;
    }
    if (i != s.size()) return std::nullopt;
    const std::int64_t dpi = whole + (roundUp ? 1 : 0);
    if (dpi < kMinDpi || dpi > kMaxDpi) return std::nullopt;
    return static_cast<std::int32_t>(dpi);
}

}  // namespace

std::optional<std::int32_t> XftDpi(std::string_view resources) {
    // One resource a line, "name:\tvalue"; the last line that sets it wins,
    // as it would in a database loaded from the same text.  Lines naming it
    // through a wildcard ("*dpi") are for every program, and Xft itself
    // reads only its own name.
    std::optional<std::int32_t> dpi;
    while (!resources.empty()) {
        const std::size_t end = resources.find('\n');
        std::string_view line = resources.substr(0, end);
        resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
        line = Trim(line);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi") continue;
        if (const auto value = ParseDpi(Trim(line.substr(colon + 1)))) dpi = value;
    }
    return dpi;
}

std::int32_t DesktopDpi(std::optional<std::string_view> resources, const char* gdkScale) {
    if (resources)
        if (const auto dpi = XftDpi(*resources)) return *dpi;
    if (gdkScale) {
        // A whole number, as GTK reads it; anything else is as if unset.
        const std::string_view s = Trim(gdkScale);
        std::int32_t scale = 0;
        bool ok = !s.empty() && s.size() <= 2;
        for (char c : s) {
            ok = ok && IsDigit(c);
            if (ok) scale = scale * 10 + (c - '0');
        }
        if (ok && scale >= 1 && scale <= kMaxGdkScale) return 96 * scale;
    }
    return 96;
}

}  // namespace wendrel::plat::x11
