// Volume word on the default render endpoint (Core Audio), falling back to
// the wave mapper (winmm) where Core Audio is not available.
//
// The user may switch the output device while the program runs, and every
// step must act on the device heard at that moment.  So every call asks the
// kept enumerator for the default endpoint and compares its id with the one
// in hand: two light calls on an object in this process.  Only when the id
// differs is the new endpoint's volume interface activated (the part that
// sets up a control with the audio service) and the level watch moved to
// it.  No notification needs to have arrived first.
// Failures are silent: the caller only learns false.
#include "platform/win32/Win32Volume.h"

#include <mmsystem.h>

#include <utility>

namespace wendrel::plat::win32 {

namespace {

HWAVEOUT WaveMapper() { return reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(WAVE_MAPPER)); }

bool WaveRead(std::uint32_t& word) {
    DWORD w = 0;
    if (::waveOutGetVolume(WaveMapper(), &w) != MMSYSERR_NOERROR) return false;
    word = w;
    return true;
}

bool WaveWrite(std::uint32_t word) { return ::waveOutSetVolume(WaveMapper(), word) == MMSYSERR_NOERROR; }

std::uint32_t Word(std::uint16_t left, std::uint16_t right) {
    return static_cast<std::uint32_t>(left) | (static_cast<std::uint32_t>(right) << 16);
}

}  // namespace

WaveVolume SystemWaveVolume() { return {&WaveRead, &WaveWrite}; }

ComPtr<IMMDeviceEnumerator> OpenSystemEnumerator() {
    ComPtr<IMMDeviceEnumerator> enumerator;
    if (FAILED(::CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_INPROC_SERVER,
                                  __uuidof(IMMDeviceEnumerator), enumerator.put_void())))
        enumerator.reset();
    return enumerator;
}

VolumeDevice::VolumeDevice(ComPtr<IMMDeviceEnumerator> enumerator, WaveVolume wave)
    : enumerator_(std::move(enumerator)), wave_(wave) {}

// The watch ends before the endpoint and the enumerator it is registered
// with are released.
VolumeDevice::~VolumeDevice() { Watch(nullptr); }

void VolumeDevice::DropEndpoint() {
    levelWatch_.reset();
    endpoint_.reset();
    endpointId_.clear();
}

// The volume interface of the endpoint that is the default one now, or null
// when Core Audio has none to give (no Core Audio, no output device, the
// service down).
IAudioEndpointVolume* VolumeDevice::DefaultEndpoint() {
    if (!enumerator_) return nullptr;
    ComPtr<IMMDevice> device;
    if (FAILED(enumerator_->GetDefaultAudioEndpoint(eRender, eConsole, device.put())) || !device) {
        DropEndpoint();
        return nullptr;
    }
    CoTaskString id;
    // A device without an id cannot be recognised again: it is taken afresh
    // every time.
    const bool named = SUCCEEDED(device->GetId(id.put())) && id;
    if (endpoint_ && named && endpointId_ == id.get()) return endpoint_.get();

    ComPtr<IAudioEndpointVolume> volume;
    if (FAILED(device->Activate(__uuidof(IAudioEndpointVolume), CLSCTX_INPROC_SERVER, nullptr, volume.put_void())) ||
        !volume) {
        DropEndpoint();
        return nullptr;
    }
    DropEndpoint();  // the watch leaves the old endpoint before it goes
    endpoint_ = std::move(volume);
    if (named) endpointId_ = id.get();
    if (notifier_) levelWatch_ = LevelWatch(endpoint_.get(), notifier_.get());
    return endpoint_.get();
}

void VolumeDevice::Watch(HWND window) {
    // Whatever watched before hears nothing more, not even from a
    // notification already under way on another thread.
    if (notifier_) notifier_->Stop();
    levelWatch_.reset();
    deviceWatch_.reset();
    notifier_.reset();
    if (!window || !enumerator_) return;
    notifier_ = VolumeNotifier::Make(window);
    deviceWatch_ = DeviceWatch(enumerator_.get(), notifier_.get());
    if (DefaultEndpoint() && !levelWatch_) levelWatch_ = LevelWatch(endpoint_.get(), notifier_.get());
}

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

// Every channel is written, also after one has refused: a step to 0 must
// silence all the channels it can.  Our own context goes with every setter,
// so that the change's notification is known as ours (Win32VolumeNotify.h).
bool VolumeDevice::EndpointWrite(IAudioEndpointVolume* volume, std::uint32_t word) {
    UINT channels = 0;
    if (FAILED(volume->GetChannelCount(&channels)) || channels == 0) return false;
    bool all = true;
    for (UINT c = 0; c < channels; ++c) {
        const float level = WordChannelToScalar(ChannelLevel(word, c, channels));
        if (FAILED(volume->SetChannelVolumeLevelScalar(c, level, OwnEventContext()))) all = false;
    }
    return all;
}

// The wave mapper stands in only when there is no endpoint to talk to; an
// endpoint that refuses a call is a failure, not a reason to change some
// other volume instead.
bool VolumeDevice::Read(VolumeLevel& level) {
    level.hasMute = level.muted = false;
    IAudioEndpointVolume* endpoint = DefaultEndpoint();
    if (!endpoint) return wave_.read(level.word);
    // The switch and the level are two controls: either may answer when
    // the other does not.  A switch that cannot be read is none to offer.
    BOOL muted = FALSE;
    level.hasMute = SUCCEEDED(endpoint->GetMute(&muted));
    level.muted = level.hasMute && muted != FALSE;
    return EndpointRead(endpoint, level.word);
}

bool VolumeDevice::WriteMute(bool muted) {
    IAudioEndpointVolume* endpoint = DefaultEndpoint();
    return endpoint && SUCCEEDED(endpoint->SetMute(muted ? TRUE : FALSE, OwnEventContext()));
}

bool VolumeDevice::Write(std::uint32_t word) {
    if (IAudioEndpointVolume* endpoint = DefaultEndpoint()) return EndpointWrite(endpoint, word);
    return wave_.write(word);
}

}  // namespace wendrel::plat::win32
