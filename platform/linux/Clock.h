// The backend's one clock, and the one rule that turns a deadline on it into
// a poll() timeout.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdint>

namespace wendrel::plat {

// A deadline that never comes.
constexpr std::uint64_t kNoDeadline = UINT64_MAX;

// Milliseconds on the monotonic clock: never set back, not counted in suspend.
inline std::uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// The poll() timeout that ends at `due`: -1 (none) for no deadline, 0 once it
// has passed, and never beyond about 17 minutes, so that the count fits an
// int whatever a deadline says (the loop only looks again sooner).
inline int PollTimeoutMs(std::uint64_t due, std::uint64_t now) {
    if (due == kNoDeadline) return -1;
    if (due <= now) return 0;
    return static_cast<int>(std::min<std::uint64_t>(due - now, 1u << 20));
}

}  // namespace wendrel::plat
