// The notifier Core Audio calls on its worker threads: it posts, nothing more.
#include "platform/win32/Win32VolumeNotify.h"

#include "platform/Platform.h"

#include <optional>

namespace wendrel::plat::win32 {

const GUID* OwnEventContext() {
    // A null context is what mixers give: ours must never be that one, or
    // their changes would pass for ours.
    static const std::optional<GUID> own = []() -> std::optional<GUID> {
        GUID made{};
        if (FAILED(::CoCreateGuid(&made)) || IsEqualGUID(made, GUID{})) return std::nullopt;
        return made;
    }();
    return own ? &*own : nullptr;
}

ComPtr<VolumeNotifier> VolumeNotifier::Make(HWND window) {
    return ComPtr<VolumeNotifier>::Adopt(new VolumeNotifier(window, OwnEventContext()));
}

HRESULT STDMETHODCALLTYPE VolumeNotifier::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IAudioEndpointVolumeCallback))
        *out = static_cast<IAudioEndpointVolumeCallback*>(this);
    else if (iid == __uuidof(IMMNotificationClient))
        *out = static_cast<IMMNotificationClient*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE VolumeNotifier::AddRef() { return ++refs_; }

ULONG STDMETHODCALLTYPE VolumeNotifier::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

void VolumeNotifier::Post() const {
    // PostMessage may be called from any thread; a window destroyed in the
    // meantime only makes it fail.
    if (const HWND window = window_.load()) ::PostMessageW(window, kMsgVolumeChanged, 0, 0);
}

// A change of the level or of the mute switch (bMuted) made elsewhere: both
// are read afresh on the GUI thread, from the endpoint of the moment.  A
// notification without data cannot be ours.
HRESULT STDMETHODCALLTYPE VolumeNotifier::OnNotify(AUDIO_VOLUME_NOTIFICATION_DATA* data) {
    if (data && own_ && IsEqualGUID(data->guidEventContext, *own_)) return S_OK;
    Post();
    return S_OK;
}

// Only the default endpoint the level is read from: output, console role.
HRESULT STDMETHODCALLTYPE VolumeNotifier::OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) {
    if (flow == eRender && role == eConsole) Post();
    return S_OK;
}

}  // namespace wendrel::plat::win32
