// The one scale rule every part of the program draws by, the snapshot tool
// too: the sizes the program is designed in are pixels at 96 pixels per
// inch, and at a monitor's scale s every length is that length times s.
//
// s is the monitor's DPI / 96 in quarter steps (1, 1.25, 1.5, ...), so a
// desktop set to 97-107 DPI keeps the exact 1x picture; it is held as a
// whole number of quarters so that the arithmetic stays exact.
#pragma once

#include <cstdint>

namespace wendrel::plat {

struct Scale {
    std::int32_t quarters = 4;  // s * 4: 4 is 1x, 5 is 1.25x, 8 is 2x

    static constexpr Scale FromDpi(std::int32_t dpi) {
        if (dpi <= 0) return Scale{};
        // Quarters of DPI/96, the nearest, a half rounded up; never below 1x.
        const std::int32_t q = (dpi * 4 + 48) / 96;
        return Scale{q < 4 ? 4 : q};
    }
    // A length at 96 DPI, at this scale: rounded half up (163 at 1.5 is 245).
    constexpr std::int32_t Of(std::int32_t length) const {
        const std::int32_t n = length * quarters + 2;
        return n >= 0 ? n / 4 : -((-n + 3) / 4);  // floor, for offsets left or up
    }
    // Nearest-neighbour multiplication of a 1x picture: pixel d at this
    // scale shows 1x pixel floor(d / s), so 1x pixel i covers
    // [BlockStart(i), BlockStart(i + 1)).  Floors for points left or above
    // too, which a pointer outside a grabbing window reports.
    constexpr std::int32_t SourceOf(std::int32_t d) const {
        return d >= 0 ? d * 4 / quarters : -((-d * 4 + quarters - 1) / quarters);
    }
    constexpr std::int32_t BlockStart(std::int32_t i) const { return (i * quarters + 3) / 4; }
    constexpr bool IsOne() const { return quarters == 4; }
    constexpr bool IsWhole() const { return quarters % 4 == 0; }
    friend constexpr bool operator==(Scale, Scale) = default;
};

}  // namespace wendrel::plat
