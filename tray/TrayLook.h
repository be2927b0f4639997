// Which picture the tray icon shows for a level: the loudspeaker with fewer
// sound waves as the level falls, so that a glance at the tray tells it,
// and the muted cross while the device is muted.
#pragma once

#include <cstdint>

namespace wendrel {

enum class TrayLook : std::uint8_t {
    NoWave,    // silence
    OneWave,   // a low level
    TwoWaves,  // a high level: the picture stored with the form
    Muted,     // the waves give way to a red cross
};

// The bands, on the tip's own percentage so that the picture and the tip
// never disagree: 0 % no wave, 1 to 49 % one wave, 50 % and above (above
// 100 % too) two waves; muted the cross at any level.  A step inside a band
// keeps the picture; only the tip changes.
inline constexpr std::uint32_t kOneWaveFrom = 1;
inline constexpr std::uint32_t kTwoWavesFrom = 50;

constexpr TrayLook LookFor(std::uint32_t percent, bool muted) {
    if (muted) return TrayLook::Muted;
    if (percent >= kTwoWavesFrom) return TrayLook::TwoWaves;
    return percent >= kOneWaveFrom ? TrayLook::OneWave : TrayLook::NoWave;
}

}  // namespace wendrel
