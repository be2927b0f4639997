// The rules of the cached level (see LevelCache.h).
#include "platform/linux/pulse/LevelCache.h"

#include <utility>

namespace wendrel::pulse {

namespace {

// What the program shows of a level: the percentage only above 100 %,
// where the word cannot tell it.
bool Same(const plat::VolumeLevel& a, const plat::VolumeLevel& b) {
    return a.word == b.word && a.aboveFull == b.aboveFull && (!a.aboveFull || a.percent == b.percent) &&
           a.hasMute == b.hasMute && a.muted == b.muted;
}

}  // namespace

bool LevelCache::Read(plat::VolumeLevel& level) {
    if (!known_) return false;
    level = level_;
    seen_ = level_;
    return true;
}

bool LevelCache::Learn(const std::string& sink, plat::VolumeLevel level) {
    const bool tell = !known_ || !Same(level, seen_);
    known_ = true;
    level_ = level;
    sink_ = sink;
    // Told or not, this is what the program holds once it reads.
    seen_ = level;
    return tell;
}

void LevelCache::Wrote(const std::string& sink, std::uint32_t word, plat::VolumeLevel level) {
    ++writes_;
    // A new word leaves the mute switch as it was.
    const bool hasMute = known_ && level_.hasMute, muted = known_ && level_.muted;
    known_ = true;
    level_ = level;
    level_.hasMute = hasMute;
    level_.muted = muted;
    sink_ = sink;
    seen_ = level_;
    seen_.word = word;
    seen_.aboveFull = false;
}

void LevelCache::WroteMute(bool muted) {
    ++writes_;
    level_.muted = muted;
    seen_.muted = muted;
}

void LevelCache::Forget() { known_ = false; }

void LevelCache::Hold(std::uint32_t word, bool connecting) {
    held_ = word;
    // While the level is not known the word was stepped from the program's
    // own copy, which follows the sink whose level was known last.
    heldFrom_ = sink_;
    heldForFirst_ = connecting && sink_.empty();
}

std::optional<std::uint32_t> LevelCache::TakeHeld(const std::string& sink) {
    std::optional<std::uint32_t> word = std::exchange(held_, std::nullopt);
    if (std::exchange(heldForFirst_, false)) return word;
    if (heldFrom_.empty() || heldFrom_ != sink) return std::nullopt;
    return word;
}

}  // namespace wendrel::pulse
