// The volume word against a sound-server sink's per-channel volumes.
//
// Front-left is the left half of the word, front-right the right half; a
// sink without that pair takes the right half on every channel (and reads
// back its loudest channel into both halves).  The word's range ends at
// 100 %; a sink can go higher, and then reads as full with aboveFull set.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/PulseWire.h"

#include <cstdint>

namespace wendrel::plat::x11 {

// v in 0..65535 <-> server volume in 0..kVolumeNorm, rounded to nearest.
std::uint32_t WordToPulse(std::uint16_t v);
std::uint16_t PulseToWord(std::uint32_t p);

std::uint32_t WordFromVolume(const pulse::ChannelVolumes& volume, const pulse::ChannelMap& map);
pulse::ChannelVolumes VolumeFromWord(std::uint32_t word, const pulse::ChannelMap& map);
// The word, and whether a channel it shows stands above 100 %.
VolumeLevel LevelFromVolume(const pulse::ChannelVolumes& volume, const pulse::ChannelMap& map);

}  // namespace wendrel::plat::x11
