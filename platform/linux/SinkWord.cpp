// Conversions between the volume word and a sink's channels (see SinkWord.h).
#include "platform/linux/SinkWord.h"

#include <algorithm>

namespace wendrel::plat::x11 {

pa_volume_t WordToPulse(std::uint16_t v) {
    return static_cast<pa_volume_t>((std::uint64_t{v} * PA_VOLUME_NORM + 32767) / 65535);
}

std::uint16_t PulseToWord(pa_volume_t p) {
    const std::uint64_t w = (std::uint64_t{p} * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(w, 65535));
}

namespace {

struct Pair {
    int left = -1, right = -1;
};

// The front pair, where the volume has a value for both of its channels.
Pair FindPair(const pa_channel_map& map, unsigned channels = PA_CHANNELS_MAX) {
    Pair p;
    for (int i = 0; i < map.channels; ++i) {
        if (map.map[i] == PA_CHANNEL_POSITION_FRONT_LEFT && p.left < 0) p.left = i;
        if (map.map[i] == PA_CHANNEL_POSITION_FRONT_RIGHT && p.right < 0) p.right = i;
    }
    if (p.left < 0 || p.right < 0 || static_cast<unsigned>(std::max(p.left, p.right)) >= channels) return {};
    return p;
}

bool Found(const Pair& p) { return p.left >= 0; }

}  // namespace

std::uint32_t WordFromVolume(const pa_cvolume& volume, const pa_channel_map& map) {
    const Pair p = FindPair(map, volume.channels);
    if (Found(p)) {
        return PulseToWord(volume.values[p.left]) | (std::uint32_t{PulseToWord(volume.values[p.right])} << 16);
    }
    const std::uint16_t v = PulseToWord(pa_cvolume_max(&volume));
    return v | (std::uint32_t{v} << 16);
}

pa_cvolume VolumeFromWord(std::uint32_t word, const pa_channel_map& map) {
    const pa_volume_t left = WordToPulse(static_cast<std::uint16_t>(word & 0xFFFF));
    const pa_volume_t right = WordToPulse(static_cast<std::uint16_t>(word >> 16));
    pa_cvolume cv;
    const unsigned channels = std::clamp<unsigned>(map.channels, 1, PA_CHANNELS_MAX);
    pa_cvolume_set(&cv, channels, right);
    const Pair p = FindPair(map);
    if (Found(p)) cv.values[p.left] = left;
    return cv;
}

VolumeLevel LevelFromVolume(const pa_cvolume& volume, const pa_channel_map& map) {
    const Pair p = FindPair(map, volume.channels);
    // Only the channels the word shows count: a rear speaker turned up past
    // 100 % does not make the front pair full.
    const pa_volume_t loudest = Found(p) ? std::max(volume.values[p.left], volume.values[p.right])
                                         : pa_cvolume_max(&volume);
    return {WordFromVolume(volume, map), loudest > PA_VOLUME_NORM};
}

}  // namespace wendrel::plat::x11
