// Turning each host's count of the wheel into wheel units (see HostWheel.h).
#include "platform/linux/sni/HostWheel.h"

#include <algorithm>
#include <utility>

namespace wendrel::plat::sni {

std::int32_t HostWheel::Take(std::int32_t delta, std::uint64_t nowMs) {
    if (delta > kUnitsAbove || delta < -kUnitsAbove)
        count_ = Count::Units;
    else if (delta == 0 && count_ == Count::Notches)
        count_ = Count::RoundedDown;
    const bool inStream = called_ && nowMs >= lastCallMs_ && nowMs - lastCallMs_ < kStreamGapMs;
    called_ = true;
    lastCallMs_ = nowMs;

    switch (count_) {
    case Count::Units: return std::clamp(delta, -kMostNotchesACall * 120, kMostNotchesACall * 120);
    case Count::Notches: return Limit(delta > 0 ? -120 : delta < 0 ? 120 : 0, nowMs);
    case Count::RoundedDown: return Limit(RoundedDownPart(delta, inStream), nowMs);
    }
    return 0;
}

// Down positive in, up positive out.  A call that starts a stream is a
// detented wheel's notch, exactly what it says, or the first part of a
// touchpad's turn down (a 0); within a stream each call stands for the middle
// of the notch's parts it was rounded down from.  A notch taken whole that a
// stream then follows was that stream's first part: the next call evens it
// up to the middle, so a turn up and the same turn down come to the same.
std::int32_t HostWheel::RoundedDownPart(std::int32_t delta, bool inStream) {
    const std::int32_t middle = -(delta * 120 + 60);
    if (inStream) return middle - std::exchange(owed_, 0);
    if (delta == 0) {
        owed_ = 0;
        return middle;
    }
    const std::int32_t whole = -delta * 120;
    owed_ = whole - middle;
    return whole;
}

std::int32_t HostWheel::Limit(std::int32_t wheel, std::uint64_t nowMs) {
    if (wheel == 0) return 0;
    const int way = wheel > 0 ? 0 : 1;
    std::int64_t& allowance = allowance_[way];
    if (nowMs > allowanceAtMs_[way]) {
        const std::uint64_t grown = (nowMs - allowanceAtMs_[way]) * 120;
        allowance = grown >= static_cast<std::uint64_t>(kMostAllowance)
                        ? kMostAllowance
                        : std::min(kMostAllowance, allowance + static_cast<std::int64_t>(grown));
        allowanceAtMs_[way] = nowMs;
    }
    const auto can = static_cast<std::int32_t>(allowance / static_cast<std::int64_t>(kFastestNotchMs));
    const std::int32_t given = std::clamp(wheel, -can, can);
    allowance -= std::int64_t{given < 0 ? -given : given} * static_cast<std::int64_t>(kFastestNotchMs);
    return given;
}

}  // namespace wendrel::plat::sni
