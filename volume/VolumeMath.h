// One volume step on the volume word: the right channel (high 16 bits)
// governs, the left keeps its difference until one end is reached.
#pragma once

#include <algorithm>
#include <cstdint>

namespace wendrel {

// One step of every input, in word units: 50 steps make 65500, so the 51st
// reaches either end of the range.
constexpr std::int32_t kVolumeStep = 1310;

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

// A level moved in memory by a tray host's scroll, written once when the
// burst of calls ends.  Its steps are those above, one by one: their ends
// and the balance rule give another level than a net count of steps would.
// Above 100 % the word holds the top of the range: a step up leaves the
// device alone, a step down goes one step below the top.
struct PendingLevel {
    std::uint32_t word = 0;
    bool aboveFull = false;
    friend constexpr bool operator==(const PendingLevel&, const PendingLevel&) = default;
};

constexpr PendingLevel StepPendingLevel(PendingLevel level, bool up, std::int32_t step) {
    if (!up) return {StepVolumeDown(level.word, step), false};
    if (level.aboveFull) return level;
    return {StepVolumeUp(level.word, step), false};
}

// How many of at most `most` steps one way still change the level: every
// step after the first that changes nothing changes nothing either.
constexpr std::int32_t StepsThatMove(PendingLevel level, bool up, std::int32_t step, std::int32_t most) {
    std::int32_t n = 0;
    for (; n < most; ++n) {
        const PendingLevel next = StepPendingLevel(level, up, step);
        if (next == level) break;
        level = next;
    }
    return n;
}

}  // namespace wendrel
