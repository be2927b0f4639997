// One volume step on the volume word: the right channel (high 16 bits)
// governs, the left keeps its difference until one end is reached.
#pragma once

#include <algorithm>
#include <cstdint>

namespace wendrel {

constexpr std::uint32_t MakeVolumeWord(std::int64_t left, std::int64_t right) {
    return static_cast<std::uint32_t>(left & 0xFFFF) | (static_cast<std::uint32_t>(right & 0xFFFF) << 16);
}

constexpr std::uint32_t StepVolumeUp(std::uint32_t word, std::int32_t step) {
    std::int64_t r = word >> 16;
    std::int64_t l = word & 0xFFFF;
    if (r <= 65535 - static_cast<std::int64_t>(step)) {
        r += step;
        l = std::min<std::int64_t>(l + step, 65535);
    } else {
        r = l = 65535;
    }
    return MakeVolumeWord(l, r);
}

constexpr std::uint32_t StepVolumeDown(std::uint32_t word, std::int32_t step) {
    std::int64_t r = word >> 16;
    std::int64_t l = word & 0xFFFF;
    if (r > step) {
        r -= step;
        l = step > l ? 0 : l - step;
    } else {
        r = l = 0;
    }
    return MakeVolumeWord(l, r);
}

}  // namespace wendrel
