// Conversions between the volume word and a sink's channels (see SinkWord.h).
#include "platform/linux/pulse/SinkWord.h"

#include <algorithm>

namespace wendrel::pulse {

// Converts both ways between a 32-bit word holding two 16-bit levels and a sink's channel volumes,
// where 65535 in the word stands for kVolumeNorm. The scaling is done in 64 bits, and FindPair
// decides which channels the halves belong to. Reading and writing both go through it, so they
// agree on the channels, and they treat a sink without the pair as one level.
std::uint32_t WordToPulse(std::uint16_t v) {
    return static_cast<std::uint32_t>((std::uint64_t{v} * kVolumeNorm + 32767) / 65535);
}

std::uint16_t PulseToWord(std::uint32_t p) {
    // At 150 %, p = 98304 scales to 98303, and the clamp makes it 65535; a bare cast to 16 bits
    // would wrap round to 32767.
    const std::uint64_t w = (std::uint64_t{p} * 65535 + kVolumeNorm / 2) / kVolumeNorm;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(w, 65535));
}

namespace {

struct Pair {
    int left = -1, right = -1;
};

// The front pair, where the volume has a value for both of its channels.
Pair FindPair(const ChannelMap& map, unsigned channels = kChannelsMax) {
    Pair p;
    for (int i = 0; i < map.channels && i < static_cast<int>(kChannelsMax); ++i) {
        if (map.position[i] == kPositionFrontLeft && p.left < 0) p.left = i;
        if (map.position[i] == kPositionFrontRight && p.right < 0) p.right = i;
    }
    // A map may name more channels than the volume has: a pair at 0 and 1 with a one-channel
    // volume counts as no pair, which keeps callers from indexing past the volume's values.
    if (p.left < 0 || p.right < 0 || static_cast<unsigned>(std::max(p.left, p.right)) >= channels) return {};
    return p;
}

// FindPair sets both indices or neither, so testing one is enough.
bool Found(const Pair& p) { return p.left >= 0; }

std::uint32_t Loudest(const ChannelVolumes& v) {
    std::uint32_t m = 0;
    for (unsigned i = 0; i < v.channels && i < kChannelsMax; ++i) m = std::max(m, v.value[i]);
    return m;
}

}  // namespace

std::uint32_t WordFromVolume(const ChannelVolumes& volume, const ChannelMap& map) {
    const Pair p = FindPair(map, volume.channels);
    if (Found(p)) {
        return PulseToWord(volume.value[p.left]) | (std::uint32_t{PulseToWord(volume.value[p.right])} << 16);
    }
    const std::uint16_t v = PulseToWord(Loudest(volume));
    return v | (std::uint32_t{v} << 16);
}

ChannelVolumes VolumeFromWord(std::uint32_t word, const ChannelMap& map) {
    const std::uint32_t left = WordToPulse(static_cast<std::uint16_t>(word & 0xFFFF));
    const std::uint32_t right = WordToPulse(static_cast<std::uint16_t>(word >> 16));
    ChannelVolumes cv;
    cv.channels = static_cast<std::uint8_t>(std::clamp<unsigned>(map.channels, 1, kChannelsMax));
    // Every channel gets the right half first, then front-left alone is overwritten, so centre and
    // rear speakers follow the right.
    std::fill(cv.value, cv.value + cv.channels, right);
    const Pair p = FindPair(map);
    if (Found(p)) cv.value[p.left] = left;
    return cv;
}

plat::VolumeLevel LevelFromVolume(const ChannelVolumes& volume, const ChannelMap& map) {
    const Pair p = FindPair(map, volume.channels);
    // Only the channels the word shows count: a rear speaker turned up past
    // 100 % does not make the front pair full.
    const std::uint32_t loudest = Found(p) ? std::max(volume.value[p.left], volume.value[p.right]) : Loudest(volume);
    const std::uint64_t right = Found(p) ? volume.value[p.right] : Loudest(volume);
    // Fullness is judged on the raw volume, since the word stops at 65535 and cannot show more.
    plat::VolumeLevel level{WordFromVolume(volume, map), loudest > kVolumeNorm};
    level.percent = static_cast<std::uint32_t>((right * 100 + kVolumeNorm / 2) / kVolumeNorm);
    return level;
}

}  // namespace wendrel::pulse
