// The rules of the cached level (see LevelCache.h).
#include "platform/linux/pulse/LevelCache.h"

#include <utility>

namespace wendrel::pulse {

namespace {

bool Same(const plat::VolumeLevel& a, const plat::VolumeLevel& b) {
    return a.word == b.word && a.aboveFull == b.aboveFull;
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
    known_ = true;
    level_ = level;
    sink_ = sink;
    seen_ = {word, false};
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
