// The volume word against a sound-server sink's per-channel volumes.
//
// Front-left is the left half of the word, front-right the right half; a
// sink without that pair takes the right half on every channel (and reads
// back its loudest channel into both halves).  The word's range ends at
// 100 %; a sink can go higher, and then reads as full with aboveFull set.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/pulse/Wire.h"

#include <cstdint>

namespace wendrel::pulse {

// v in 0..65535 <-> server volume in 0..kVolumeNorm, rounded to nearest.
std::uint32_t WordToPulse(std::uint16_t v);
std::uint16_t PulseToWord(std::uint32_t p);

std::uint32_t WordFromVolume(const ChannelVolumes& volume, const ChannelMap& map);
ChannelVolumes VolumeFromWord(std::uint32_t word, const ChannelMap& map);
// The word, whether a channel it shows stands above 100 %, and the right
// channel's level in percent (the loudest one's for a sink without a pair).
plat::VolumeLevel LevelFromVolume(const ChannelVolumes& volume, const ChannelMap& map);

}  // namespace wendrel::pulse
