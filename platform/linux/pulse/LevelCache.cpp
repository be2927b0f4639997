// The rules of the cached level (see LevelCache.h).
#include "platform/linux/pulse/LevelCache.h"

#include <utility>

namespace wendrel::pulse {

bool LevelCache::Read(plat::VolumeLevel& level) const {
    if (!known_) return false;
    level = level_;
    return true;
}

bool LevelCache::Learn(const std::string& sink, plat::VolumeLevel level) {
    const bool changed = !known_ || level.word != level_.word || level.aboveFull != level_.aboveFull;
    known_ = true;
    level_ = level;
    sink_ = sink;
    return changed;
}

bool LevelCache::Wrote(const std::string& sink, plat::VolumeLevel level) {
    ++writes_;
    return Learn(sink, level);
}

void LevelCache::Forget() { known_ = false; }

void LevelCache::Hold(std::uint32_t word) {
    held_ = word;
    // While the level is not known the word was stepped from the program's
    // own copy, which follows the sink whose level was known last.
    heldFrom_ = sink_;
}

std::optional<std::uint32_t> LevelCache::TakeHeld(const std::string& sink) {
    std::optional<std::uint32_t> word = std::exchange(held_, std::nullopt);
    if (heldFrom_.empty() || heldFrom_ != sink) return std::nullopt;
    return word;
}

}  // namespace wendrel::pulse
