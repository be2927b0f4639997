// The master volume word on Windows.
//
// Since Vista the wave mapper's volume is only the calling program's own
// audio session, so a program that plays nothing would change nothing a
// user hears.  The word is therefore read from and written to the default
// render endpoint's master volume, channel by channel; the wave mapper is
// used only where the endpoint cannot be reached.
#pragma once

#include <cmath>
#include <cstdint>

struct IAudioEndpointVolume;

namespace wendrel::plat::win32 {

// 0..65535 <-> 0.0..1.0, rounded to the nearest word value.
inline float WordChannelToScalar(std::uint16_t v) { return static_cast<float>(v) / 65535.0f; }
inline std::uint16_t ScalarToWordChannel(float s) {
    if (!(s > 0.0f)) return 0;  // also catches NaN
    if (s >= 1.0f) return 65535;
    return static_cast<std::uint16_t>(std::lround(static_cast<double>(s) * 65535.0));
}

class VolumeDevice {
public:
    VolumeDevice();
    ~VolumeDevice();
    VolumeDevice(const VolumeDevice&) = delete;
    VolumeDevice& operator=(const VolumeDevice&) = delete;

    bool Read(std::uint32_t& word);
    bool Write(std::uint32_t word);

private:
    static bool EndpointRead(IAudioEndpointVolume* volume, std::uint32_t& word);
    static bool EndpointWrite(IAudioEndpointVolume* volume, std::uint32_t word);
};

}  // namespace wendrel::plat::win32
