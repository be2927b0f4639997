// The volume word against a sound-server sink's per-channel volumes.
//
// Front-left is the left half of the word, front-right the right half; a
// sink without that pair takes the right half on every channel (and reads
// back its loudest channel into both halves).  The word's range ends at
// 100 %; a sink can go higher, and then reads as full with aboveFull set.
#pragma once

#include "platform/Platform.h"

#include <pulse/pulseaudio.h>

#include <cstdint>

namespace wendrel::plat::x11 {

// v in 0..65535 <-> pulse volume in 0..PA_VOLUME_NORM, rounded to nearest.
pa_volume_t WordToPulse(std::uint16_t v);
std::uint16_t PulseToWord(pa_volume_t p);

std::uint32_t WordFromVolume(const pa_cvolume& volume, const pa_channel_map& map);
pa_cvolume VolumeFromWord(std::uint32_t word, const pa_channel_map& map);
// The word, and whether a channel it shows stands above 100 %.
VolumeLevel LevelFromVolume(const pa_cvolume& volume, const pa_channel_map& map);

}  // namespace wendrel::plat::x11
