// The tray icon's sound waves in a picture of it, counted by the rules its
// drawings follow: on the 16-unit grid the waves are arcs around (8.6, 8),
// the inner one of radius 3.4 and the outer one of 6.2 (the pixel art's lie
// nearer: its inner wave within 2.7 units, its outer beyond 5.9).  A wave
// pixel is at least half covered and wave-blue: blue above 200 with green
// clearly above red, where the magnet's blues have red and green alike.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendrel::testing {

struct WavePixels {
    int inner = 0, outer = 0;
};

inline bool IsWaveBlue(std::uint32_t argb) {
    const std::uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return a >= 128 && b > 200 && g >= r + 10;
}

// `argb` is side x side, 0xAARRGGBB row by row.
inline WavePixels CountWaves(const std::vector<std::uint32_t>& argb, int side) {
    WavePixels n;
    if (side <= 0 || argb.size() != static_cast<std::size_t>(side) * static_cast<std::size_t>(side)) return n;
    const double unit = 16.0 / side;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (!IsWaveBlue(argb[static_cast<std::size_t>(y * side + x)])) continue;
            const double gx = (x + 0.5) * unit, gy = (y + 0.5) * unit;
            if (gx < 9.0) continue;  // left of the cone's mouth: no wave there
            (std::hypot(gx - 8.6, gy - 8.0) < 4.8 ? n.inner : n.outer) += 1;
        }
    return n;
}

}  // namespace wendrel::testing
