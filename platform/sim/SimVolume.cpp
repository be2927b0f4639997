// The simulated sound device: the program's reads and writes of its volume
// word, with faults on request, and the world changing it under the
// program (another mixer, a media key's mute, a new default device).
#include "platform/sim/SimPlatform.h"

namespace wendrel::sim {

bool SimPlatform::VolumeRead(plat::VolumeLevel& level) {
    ++volumeReads;
    Log("volume read");
    level.hasMute = deviceHasMute;
    level.muted = deviceHasMute && deviceMuted;
    if (failVolumeRead) return false;
    level.word = deviceVolume;
    level.aboveFull = deviceAboveFull;
    level.percent = devicePercent;
    return true;
}

bool SimPlatform::VolumeWrite(std::uint32_t word) {
    volumeWrites.push_back(word);
    Log("volume write");
    if (failVolumeWrite) return false;
    deviceVolume = word;
    deviceAboveFull = false;
    devicePercent = 0;
    // Our own change is news to nobody: no kMsgVolumeChanged, as no backend
    // posts one for it.
    return true;
}

bool SimPlatform::MuteWrite(bool muted) {
    muteWrites.push_back(muted);
    Log(muted ? "mute write on" : "mute write off");
    if (!deviceHasMute || failVolumeWrite) return false;
    deviceMuted = muted;
    return true;
}

void SimPlatform::SetMuteFromOutside(bool muted) {
    deviceMuted = muted;
    Log("mute set from outside");
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
}

void SimPlatform::SetVolumeFromOutside(std::uint32_t word, bool aboveFull, std::uint32_t percent) {
    deviceVolume = word;
    deviceAboveFull = aboveFull;
    devicePercent = percent;
    Log("volume set from outside");
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
}

void SimPlatform::SwitchDefaultDevice(std::uint32_t word, bool aboveFull) {
    ++defaultDeviceSwitches;
    deviceVolume = word;
    deviceAboveFull = aboveFull;
    devicePercent = 0;
    Log("default device switched");
    if (volumeWatcher_ != 0) Post(volumeWatcher_, plat::kMsgVolumeChanged, 0, 0);
}

}  // namespace wendrel::sim
