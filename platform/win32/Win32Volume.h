// The master volume word on Windows.
//
// Since Vista the wave mapper's volume is only the calling program's own
// audio session, so a program that plays nothing would change nothing a
// user hears.  The word is therefore read from and written to the default
// render endpoint's volume, channel by channel; the wave mapper is used
// only where the endpoint cannot be reached.
#pragma once

#include "platform/Platform.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32VolumeNotify.h"

#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace wendrel::plat::win32 {

// 0..65535 <-> 0.0..1.0, rounded to the nearest word value.
inline float WordChannelToScalar(std::uint16_t v) { return static_cast<float>(v) / 65535.0f; }
inline std::uint16_t ScalarToWordChannel(float s) {
    if (!(s > 0.0f)) return 0;  // also catches NaN
    if (s >= 1.0f) return 65535;
    return static_cast<std::uint16_t>(std::lround(static_cast<double>(s) * 65535.0));
}

// The part of the word one of an endpoint's channels plays at.  Channel 0 is
// front left and takes the left half; every other channel takes the right
// half, the one the program steps by and shows: front right, a lone mono
// channel, and centre, LFE and surround, so that a word of 0 silences them
// all and no channel plays louder than the level shown.
inline std::uint16_t ChannelLevel(std::uint32_t word, unsigned channel, unsigned channels) {
    if (channel == 0 && channels >= 2) return static_cast<std::uint16_t>(word & 0xFFFF);
    return static_cast<std::uint16_t>(word >> 16);
}

// The wave mapper's volume word, for systems without Core Audio.
struct WaveVolume {
    bool (*read)(std::uint32_t& word);
    bool (*write)(std::uint32_t word);
};
WaveVolume SystemWaveVolume();
// Core Audio's device enumerator; empty where the system has none.
ComPtr<IMMDeviceEnumerator> OpenSystemEnumerator();

class VolumeDevice {
public:
    // Without an enumerator every call goes to the wave mapper.
    VolumeDevice(ComPtr<IMMDeviceEnumerator> enumerator, WaveVolume wave);
    ~VolumeDevice();
    VolumeDevice(const VolumeDevice&) = delete;
    VolumeDevice& operator=(const VolumeDevice&) = delete;

    // The level of the endpoint that is the default one now, and its mute
    // switch (the wave mapper has none), which is read also when the level
    // cannot be.
    bool Read(VolumeLevel& level);
    bool Read(std::uint32_t& word) {
        VolumeLevel level;
        if (!Read(level)) return false;
        word = level.word;
        return true;
    }
    bool Write(std::uint32_t word);
    // False where there is no endpoint: the wave mapper's volume has no
    // mute switch, and none other is turned in its place.
    bool WriteMute(bool muted);

    // kMsgVolumeChanged to the window on every change of the default
    // endpoint's level or mute made elsewhere (not the echo of Write or
    // WriteMute) and whenever another endpoint becomes the default; null
    // stops.
    void Watch(HWND window);
    HWND Watcher() const { return notifier_ ? notifier_->Window() : nullptr; }
    // Moves to the endpoint that is the default one now, and the level watch
    // with it: for a window told that the default may have changed.
    void Follow() { DefaultEndpoint(); }

private:
    IAudioEndpointVolume* DefaultEndpoint();
    void DropEndpoint();
    static bool EndpointRead(IAudioEndpointVolume* volume, std::uint32_t& word);
    static bool EndpointWrite(IAudioEndpointVolume* volume, std::uint32_t word);

    ComPtr<IMMDeviceEnumerator> enumerator_;
    WaveVolume wave_;
    // The endpoint last found to be the default, and its device id.
    ComPtr<IAudioEndpointVolume> endpoint_;
    std::wstring endpointId_;
    // While a window watches.
    ComPtr<VolumeNotifier> notifier_;
    DeviceWatch deviceWatch_;
    LevelWatch levelWatch_;
};

}  // namespace wendrel::plat::win32
