// The simulated sound device: the program's reads and writes of its volume
// word, with faults on request, and the world changing it under the
// program (another mixer, a new default device).
#include "platform/sim/SimPlatform.h"

namespace wendrel::sim {

bool SimPlatform::VolumeRead(plat::VolumeLevel& level) {
    ++volumeReads;
    Log("volume read");
    if (failVolumeRead) return false;
    level.word = deviceVolume;
    level.aboveFull = deviceAboveFull;
    return true;
}

bool SimPlatform::VolumeWrite(std::uint32_t word) {
    volumeWrites.push_back(word);
    Log("volume write");
    if (failVolumeWrite) return false;
    deviceVolume = word;
    deviceAboveFull = false;
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
    return true;
}

void SimPlatform::SetVolumeFromOutside(std::uint32_t word, bool aboveFull) {
    deviceVolume = word;
    deviceAboveFull = aboveFull;
    Log("volume set from outside");
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
}

void SimPlatform::SwitchDefaultDevice(std::uint32_t word, bool aboveFull) {
    ++defaultDeviceSwitches;
    deviceVolume = word;
    deviceAboveFull = aboveFull;
    Log("default device switched");
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
}

}  // namespace wendrel::sim
