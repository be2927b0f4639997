// News of the master volume from Core Audio: a level changed on the default
// endpoint by someone else, or another endpoint became the default one.
//
// The system calls both on worker threads of its own, at any moment, also
// while the GUI thread is registering or unregistering.  The notifier
// therefore only posts kMsgVolumeChanged to the watching window; reading the
// level and moving the watch to a new default endpoint happen on the GUI
// thread when that message arrives.
//
// Core Audio tells of every change, ours too, with the event context the
// changing caller gave.  Ours is one of this process's own (OwnEventContext),
// so the echo of our own write is told apart and posts nothing: the program
// already shows what it wrote.  A second copy of the program has a context
// of its own, and its changes are news here like any mixer's.
#pragma once

#include "platform/win32/Win32Handles.h"

#include <endpointvolume.h>
#include <mmdeviceapi.h>

#include <atomic>

namespace wendrel::plat::win32 {

// The event context this process gives every Core Audio setter it calls,
// made at the first call; null if none could be made (then every change is
// news, our own too).  Call it on the GUI thread.
const GUID* OwnEventContext();

class VolumeNotifier final : public IAudioEndpointVolumeCallback, public IMMNotificationClient {
public:
    static ComPtr<VolumeNotifier> Make(HWND window);
    VolumeNotifier(const VolumeNotifier&) = delete;
    VolumeNotifier& operator=(const VolumeNotifier&) = delete;

    // Posts nothing from now on, also from a call the system has already
    // started on another thread.
    void Stop() { window_.store(nullptr); }
    HWND Window() const { return window_.load(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) override;

    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR id) override;
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override { return S_OK; }

private:
    VolumeNotifier(HWND window, const GUID* own) : window_(window), own_(own) {}
    ~VolumeNotifier() = default;
    void Post() const;

    std::atomic<ULONG> refs_{1};
    std::atomic<HWND> window_;
    // Taken on the GUI thread, so the system's threads only read it.
    const GUID* const own_;
};

// A notifier registered with a source of news, unregistered when this goes.
// It keeps a reference to both: the device enumerator does not count its
// own, and a notification may still be under way as the registration ends.
template <class Traits>
class Registration {
public:
    using Source = typename Traits::Source;

    Registration() = default;
    // Empty when the source refuses the registration.
    Registration(Source* source, VolumeNotifier* notifier) {
        if (source && notifier && SUCCEEDED(Traits::Register(source, notifier))) {
            source_ = ComPtr<Source>::Share(source);
            notifier_ = ComPtr<VolumeNotifier>::Share(notifier);
        }
    }
    ~Registration() { reset(); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    Registration(Registration&&) noexcept = default;
    Registration& operator=(Registration&& o) noexcept {
        if (this != &o) {
            reset();
            source_ = std::move(o.source_);
            notifier_ = std::move(o.notifier_);
        }
        return *this;
    }

    explicit operator bool() const { return static_cast<bool>(source_); }
    void reset() {
        if (source_) Traits::Unregister(source_.get(), notifier_.get());
        source_.reset();
        notifier_.reset();
    }

private:
    ComPtr<Source> source_;
    ComPtr<VolumeNotifier> notifier_;
};

// Level changes of one endpoint.
struct LevelWatchTraits {
    using Source = IAudioEndpointVolume;
    static HRESULT Register(Source* s, VolumeNotifier* n) { return s->RegisterControlChangeNotify(n); }
    static void Unregister(Source* s, VolumeNotifier* n) { s->UnregisterControlChangeNotify(n); }
};
// Changes of the default endpoint.
struct DeviceWatchTraits {
    using Source = IMMDeviceEnumerator;
    static HRESULT Register(Source* s, VolumeNotifier* n) { return s->RegisterEndpointNotificationCallback(n); }
    static void Unregister(Source* s, VolumeNotifier* n) { s->UnregisterEndpointNotificationCallback(n); }
};
using LevelWatch = Registration<LevelWatchTraits>;
using DeviceWatch = Registration<DeviceWatchTraits>;

}  // namespace wendrel::plat::win32
