// Core Audio as the volume code sees it, in memory: an enumerator with a
// default render device, devices that hand out an endpoint volume, and
// endpoints with per-channel levels.  Each fake counts its references and
// never frees itself, so a test can check that every reference taken was
// given back; notifications are delivered from another thread, as the
// system's worker threads deliver them, for the program's own changes too.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <endpointvolume.h>
#include <mmdeviceapi.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace wendrel::test {

// Reference counting that starts at the test's own reference.
template <class Interface>
class Counted : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid != __uuidof(IUnknown) && iid != __uuidof(Interface)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<Interface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }

    std::atomic<ULONG> refs{1};
};

// Runs a call on a thread of its own and waits for it: the code under test
// must cope with being called off the GUI thread.
template <class F>
void OnWorkerThread(F call) {
    std::thread worker(call);
    worker.join();
}

class FakeEndpoint final : public Counted<IAudioEndpointVolume> {
public:
    explicit FakeEndpoint(std::vector<float> channelLevels) : levels(std::move(channelLevels)) {}

    std::vector<float> levels;
    BOOL muted = FALSE;
    bool refuse = false;  // every level call fails, as a device being removed does
    std::vector<IAudioEndpointVolumeCallback*> callbacks;
    // The event context of each change a setter made, GUID{} for none.
    std::vector<GUID> contexts;

    // Another program sets a channel (a mixer, with no context, or a
    // program that gives its own); the registered callbacks hear of it.
    void ChangeFromOutside(UINT channel, float level, const GUID& context = GUID{}) {
        levels.at(channel) = level;
        Notify(context);
    }
    // A media key or another mixer turns the mute switch.
    void MuteFromOutside(bool on, const GUID& context = GUID{}) {
        muted = on ? TRUE : FALSE;
        Notify(context);
    }
    // Every change, whoever made it, comes back to every registered
    // callback with the context its caller gave.
    void Notify(const GUID& context) {
        AUDIO_VOLUME_NOTIFICATION_DATA data{};
        data.guidEventContext = context;
        data.bMuted = muted;
        data.nChannels = 1;
        data.afChannelVolumes[0] = data.fMasterVolume = levels.empty() ? 0.0f : levels.back();
        for (auto* callback : callbacks) OnWorkerThread([&] { callback->OnNotify(&data); });
    }

    // The system counts a reference of its own for a registered callback.
    HRESULT STDMETHODCALLTYPE RegisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override {
        if (!callback) return E_POINTER;
        callback->AddRef();
        callbacks.push_back(callback);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterControlChangeNotify(IAudioEndpointVolumeCallback* callback) override {
        const auto it = std::find(callbacks.begin(), callbacks.end(), callback);
        if (it == callbacks.end()) return E_INVALIDARG;
        callbacks.erase(it);
        callback->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChannelCount(UINT* count) override {
        *count = static_cast<UINT>(levels.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevelScalar(UINT channel, float level, LPCGUID context) override {
        if (refuse || channel >= levels.size() || level < 0.0f || level > 1.0f) return E_INVALIDARG;
        levels[channel] = level;
        Changed(context);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevelScalar(UINT channel, float* level) override {
        if (refuse || channel >= levels.size()) return E_INVALIDARG;
        *level = levels[channel];
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevel(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMasterVolumeLevelScalar(float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevel(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMasterVolumeLevelScalar(float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetChannelVolumeLevel(UINT, float, LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelVolumeLevel(UINT, float*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMute(WINBOOL on, LPCGUID context) override {
        if (refuse) return E_INVALIDARG;
        muted = on;
        Changed(context);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetMute(WINBOOL* on) override {
        if (refuse) return E_INVALIDARG;
        *on = muted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetVolumeStepInfo(UINT*, UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepUp(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE VolumeStepDown(LPCGUID) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryHardwareSupport(DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetVolumeRange(float*, float*, float*) override { return E_NOTIMPL; }

private:
    void Changed(LPCGUID context) {
        const GUID given = context ? *context : GUID{};
        contexts.push_back(given);
        Notify(given);
    }
};

class FakeDevice final : public Counted<IMMDevice> {
public:
    FakeDevice(std::wstring deviceId, FakeEndpoint& volume) : id(std::move(deviceId)), endpoint(volume) {}

    std::wstring id;
    FakeEndpoint& endpoint;
    int activations = 0;

    HRESULT STDMETHODCALLTYPE Activate(REFIID iid, DWORD, PROPVARIANT*, void** out) override {
        if (iid != __uuidof(IAudioEndpointVolume)) return E_NOINTERFACE;
        ++activations;
        endpoint.AddRef();
        *out = static_cast<IAudioEndpointVolume*>(&endpoint);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetId(LPWSTR* out) override {
        const size_t bytes = (id.size() + 1) * sizeof(wchar_t);
        *out = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
        if (!*out) return E_OUTOFMEMORY;
        std::memcpy(*out, id.c_str(), bytes);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetState(DWORD* state) override {
        *state = DEVICE_STATE_ACTIVE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE OpenPropertyStore(DWORD, IPropertyStore**) override { return E_NOTIMPL; }
};

class FakeEnumerator final : public Counted<IMMDeviceEnumerator> {
public:
    FakeDevice* defaultDevice = nullptr;  // null: no output device at all
    std::vector<IMMNotificationClient*> clients;

    // Another device becomes the default for these roles; the registered
    // clients hear of it.
    void SwitchDefault(FakeDevice* device, EDataFlow flow = eRender, ERole role = eConsole) {
        if (flow == eRender && role == eConsole) defaultDevice = device;
        for (auto* client : clients)
            OnWorkerThread([&] { client->OnDefaultDeviceChanged(flow, role, device ? device->id.c_str() : nullptr); });
    }

    HRESULT STDMETHODCALLTYPE GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** out) override {
        *out = nullptr;
        if (flow != eRender || role != eConsole || !defaultDevice) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        defaultDevice->AddRef();
        *out = defaultDevice;
        return S_OK;
    }
    // The system does not count a reference for a registered client.
    HRESULT STDMETHODCALLTYPE RegisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        if (!client) return E_POINTER;
        clients.push_back(client);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterEndpointNotificationCallback(IMMNotificationClient* client) override {
        const auto it = std::find(clients.begin(), clients.end(), client);
        if (it == clients.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
        clients.erase(it);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumAudioEndpoints(EDataFlow, DWORD, IMMDeviceCollection**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDevice(LPCWSTR, IMMDevice**) override { return E_NOTIMPL; }
};

}  // namespace wendrel::test
