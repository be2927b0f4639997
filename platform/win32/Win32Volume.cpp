// Volume word on the default render endpoint (Core Audio), falling back to
// the wave mapper (winmm) where Core Audio is not available.
//
// Every call looks the default endpoint up afresh: the user may switch the
// output device while the program runs, and the word must follow what is
// heard now.  Failures are silent: the caller only learns false.
#include "platform/win32/Win32Volume.h"

#include "platform/win32/Win32Handles.h"

#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <mmsystem.h>

namespace wendrel::plat::win32 {

namespace {

// The endpoint's volume interface, or empty when Core Audio cannot give one
// (no Core Audio at all, no output device, or the service is down).
ComPtr<IAudioEndpointVolume> OpenDefaultEndpoint() {
    ComPtr<IAudioEndpointVolume> volume;
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IMMDeviceEnumerator), enumerator.put_void())))
        return volume;
    ComPtr<IMMDevice> device;
    if (FAILED(enumerator->GetDefaultAudioEndpoint(eRender, eConsole, device.put()))) return volume;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_INPROC_SERVER, nullptr,
                                volume.put_void())))
        volume.reset();
    return volume;
}

std::uint16_t Left(std::uint32_t w) { return static_cast<std::uint16_t>(w & 0xFFFF); }
std::uint16_t Right(std::uint32_t w) { return static_cast<std::uint16_t>(w >> 16); }
std::uint32_t Word(std::uint16_t left, std::uint16_t right) {
    return static_cast<std::uint32_t>(left) | (static_cast<std::uint32_t>(right) << 16);
}

}  // namespace

VolumeDevice::VolumeDevice() = default;
VolumeDevice::~VolumeDevice() = default;

bool VolumeDevice::EndpointRead(IAudioEndpointVolume* volume, std::uint32_t& word) {
    UINT channels = 0;
    if (FAILED(volume->GetChannelCount(&channels)) || channels == 0) return false;
    float right = 0.0f;
    // One channel: it is the only one, and the word's right channel is the
    // one the program shows, so both halves carry it.
    if (FAILED(volume->GetChannelVolumeLevelScalar(channels >= 2 ? 1 : 0, &right))) return false;
    float left = right;
    if (channels >= 2 && FAILED(volume->GetChannelVolumeLevelScalar(0, &left))) return false;
    word = Word(ScalarToWordChannel(left), ScalarToWordChannel(right));
    return true;
}

bool VolumeDevice::EndpointWrite(IAudioEndpointVolume* volume, std::uint32_t word) {
    UINT channels = 0;
    if (FAILED(volume->GetChannelCount(&channels)) || channels == 0) return false;
    if (channels == 1)
        return SUCCEEDED(volume->SetChannelVolumeLevelScalar(0, WordChannelToScalar(Right(word)), nullptr));
    const bool l = SUCCEEDED(volume->SetChannelVolumeLevelScalar(0, WordChannelToScalar(Left(word)), nullptr));
    const bool r = SUCCEEDED(volume->SetChannelVolumeLevelScalar(1, WordChannelToScalar(Right(word)), nullptr));
    return l && r;
}

// The wave mapper stands in only when there is no endpoint to talk to; an
// endpoint that refuses a call is a failure, not a reason to change some
// other volume instead.
bool VolumeDevice::Read(std::uint32_t& word) {
    if (auto volume = OpenDefaultEndpoint()) return EndpointRead(volume.get(), word);
    DWORD w = 0;
    if (::waveOutGetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)), &w) != MMSYSERR_NOERROR)
        return false;
    word = w;
    return true;
}

bool VolumeDevice::Write(std::uint32_t word) {
    if (auto volume = OpenDefaultEndpoint()) return EndpointWrite(volume.get(), word);
    return ::waveOutSetVolume(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)), word) ==
           MMSYSERR_NOERROR;
}

}  // namespace wendrel::plat::win32
