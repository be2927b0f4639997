// The Windows backend's volume word on a fake Core Audio: channel layouts,
// the default device of the moment, the wave mapper fallback, and the
// notifications posted from the system's threads.
#include "platform/win32/Win32Volume.h"

#include "platform/Platform.h"
#include "tests/platform/win32/FakeCoreAudio.h"
#include "volume/VolumeMath.h"

#include <gtest/gtest.h>

namespace wendrel::plat::win32 {
namespace {

using test::FakeDevice;
using test::FakeEndpoint;
using test::FakeEnumerator;

constexpr std::uint32_t Word(std::uint32_t left, std::uint32_t right) { return left | (right << 16); }

// The wave mapper, for the function pointers the backend takes.
struct FakeWave {
    std::uint32_t word = 0;
    int calls = 0;
};
FakeWave wave;
bool WaveRead(std::uint32_t& word) {
    ++wave.calls;
    word = wave.word;
    return true;
}
bool WaveWrite(std::uint32_t word) {
    ++wave.calls;
    wave.word = word;
    return true;
}
WaveVolume FakeWaveVolume() { return {&WaveRead, &WaveWrite}; }

ComPtr<IMMDeviceEnumerator> Use(FakeEnumerator& enumerator) { return ComPtr<IMMDeviceEnumerator>::Share(&enumerator); }

// A window of the test's thread that the notifier can post to.
class MessageWindow {
public:
    MessageWindow()
        : hwnd_(::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~MessageWindow() { ::DestroyWindow(hwnd_); }
    MessageWindow(const MessageWindow&) = delete;
    MessageWindow& operator=(const MessageWindow&) = delete;
    HWND get() const { return hwnd_; }
    // Takes the volume news waiting for this window out of the queue.
    int TakeVolumeNews() {
        MSG m;
        int n = 0;
        while (::PeekMessageW(&m, hwnd_, kMsgVolumeChanged, kMsgVolumeChanged, PM_REMOVE)) ++n;
        return n;
    }

private:
    HWND hwnd_;
};

class Win32Volume : public ::testing::Test {
protected:
    void SetUp() override { wave = FakeWave{}; }
    FakeEnumerator enumerator;
};

// Channel 0 is left, every other channel plays the right half: a step to 0
// leaves no centre or surround channel playing.
TEST_F(Win32Volume, ReadsWritesAndSilencesEveryChannelLayout) {
    struct Layout {
        const char* name;
        std::vector<float> levels;
        std::uint32_t read;                  // the word the levels read as
        std::vector<std::uint16_t> written;  // each channel after writing Word(0x2000, 0x6000)
    };
    const Layout layouts[] = {
        {"mono", {0.5f}, Word(32768, 32768), {0x6000}},
        {"stereo", {0.25f, 0.75f}, Word(16384, 49151), {0x2000, 0x6000}},
        {"5.1",
         {0.25f, 0.75f, 1.0f, 1.0f, 0.1f, 0.1f},
         Word(16384, 49151),
         {0x2000, 0x6000, 0x6000, 0x6000, 0x6000, 0x6000}},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        FakeEndpoint endpoint(l.levels);
        FakeDevice device(L"speakers", endpoint);
        enumerator.defaultDevice = &device;
        VolumeDevice volume(Use(enumerator), FakeWaveVolume());

        std::uint32_t word = 0;
        ASSERT_TRUE(volume.Read(word));
        EXPECT_EQ(word, l.read);

        ASSERT_TRUE(volume.Write(Word(0x2000, 0x6000)));
        ASSERT_EQ(endpoint.levels.size(), l.written.size());
        for (size_t c = 0; c < l.written.size(); ++c)
            EXPECT_EQ(ScalarToWordChannel(endpoint.levels[c]), l.written[c]) << "channel " << c;

        // One step down from just above silence, as the program takes it.
        endpoint.levels.assign(l.levels.size(), 1.0f);
        endpoint.levels[l.levels.size() >= 2 ? 1 : 0] = 0.015f;
        ASSERT_TRUE(volume.Read(word));
        ASSERT_TRUE(volume.Write(StepVolumeDown(word, 1310)));
        for (size_t c = 0; c < endpoint.levels.size(); ++c) EXPECT_EQ(endpoint.levels[c], 0.0f) << "channel " << c;
        EXPECT_EQ(wave.calls, 0);
    }
}

// Each read gives what the default device holds at that moment, and each
// write goes to that device; its volume interface is taken again only when
// another device has become the default.
TEST_F(Win32Volume, FollowsOutsideChangesAndTheDefaultDevice) {
    FakeEndpoint speakersLevel({0.5f, 0.5f}), headphonesLevel({0.2f, 0.2f});
    FakeDevice speakers(L"speakers", speakersLevel), headphones(L"headphones", headphonesLevel);
    enumerator.defaultDevice = &speakers;
    VolumeDevice volume(Use(enumerator), FakeWaveVolume());

    std::uint32_t word = 0;
    ASSERT_TRUE(volume.Read(word));
    EXPECT_EQ(word, Word(32768, 32768));
    speakersLevel.ChangeFromOutside(1, 0.75f);
    ASSERT_TRUE(volume.Read(word));
    EXPECT_EQ(word, Word(32768, 49151));

    enumerator.SwitchDefault(&headphones);
    ASSERT_TRUE(volume.Read(word));
    EXPECT_EQ(word, Word(13107, 13107));
    ASSERT_TRUE(volume.Write(Word(1000, 2000)));
    EXPECT_EQ(ScalarToWordChannel(headphonesLevel.levels[1]), 2000);
    EXPECT_EQ(ScalarToWordChannel(speakersLevel.levels[1]), 49151) << "the old device was left alone";

    EXPECT_EQ(speakers.activations, 1);
    EXPECT_EQ(headphones.activations, 1);
    enumerator.SwitchDefault(&speakers);
    ASSERT_TRUE(volume.Read(word));
    EXPECT_EQ(word, Word(32768, 49151));
    EXPECT_EQ(speakers.activations, 2);
}

// The wave mapper stands in where Core Audio has no endpoint to give, never
// for an endpoint that refuses.
TEST_F(Win32Volume, WaveMapperOnlyWhereThereIsNoEndpoint) {
    FakeEndpoint refusing({0.5f, 0.5f});
    refusing.refuse = true;
    FakeDevice device(L"speakers", refusing);
    struct Case {
        const char* name;
        bool coreAudio;
        FakeDevice* defaultDevice;
        bool waveMapper;
    };
    const Case cases[] = {
        {"no Core Audio", false, nullptr, true},
        {"no output device", true, nullptr, true},
        {"an endpoint that refuses", true, &device, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        wave = FakeWave{Word(100, 200)};
        enumerator.defaultDevice = c.defaultDevice;
        VolumeDevice volume(c.coreAudio ? Use(enumerator) : ComPtr<IMMDeviceEnumerator>{}, FakeWaveVolume());
        std::uint32_t word = 7;
        EXPECT_EQ(volume.Read(word), c.waveMapper);
        EXPECT_EQ(word, c.waveMapper ? Word(100, 200) : 7u) << "a failed read leaves the word alone";
        EXPECT_EQ(volume.Write(Word(300, 400)), c.waveMapper);
        EXPECT_EQ(wave.word, c.waveMapper ? Word(300, 400) : Word(100, 200));
        EXPECT_EQ(wave.calls, c.waveMapper ? 2 : 0);
        VolumeLevel level;
        EXPECT_FALSE(volume.Read(level) && level.hasMute) << "no mute switch here";
        EXPECT_FALSE(volume.WriteMute(true));
    }
}

// The endpoint's mute switch is read with its level and turned on it; the
// level stays as it was.
TEST_F(Win32Volume, ReadsAndTurnsTheEndpointsMuteSwitch) {
    FakeEndpoint endpoint({0.5f, 0.5f});
    FakeDevice device(L"speakers", endpoint);
    enumerator.defaultDevice = &device;
    VolumeDevice volume(Use(enumerator), FakeWaveVolume());
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_TRUE(level.hasMute);
    EXPECT_FALSE(level.muted);
    for (const bool on : {true, false, true}) {
        ASSERT_TRUE(volume.WriteMute(on));
        EXPECT_EQ(endpoint.muted, on ? TRUE : FALSE);
        ASSERT_TRUE(volume.Read(level));
        EXPECT_EQ(level.muted, on);
        EXPECT_EQ(level.word, Word(32768, 32768));
    }
    EXPECT_EQ(wave.calls, 0);
}

// One stereo device, and a window of the test's thread to watch it.
class Win32VolumeWatch : public Win32Volume {
protected:
    void SetUp() override {
        Win32Volume::SetUp();
        enumerator.defaultDevice = &device;
    }
    FakeEndpoint endpoint{{0.5f, 0.5f}};
    FakeDevice device{L"speakers", endpoint};
    MessageWindow window;
};

TEST_F(Win32VolumeWatch, PostsLevelAndDefaultDeviceNewsFromTheSystemsThreads) {
    VolumeDevice volume(Use(enumerator), FakeWaveVolume());
    volume.Watch(window.get());
    ASSERT_EQ(endpoint.callbacks.size(), 1u);
    ASSERT_EQ(enumerator.clients.size(), 1u);

    endpoint.ChangeFromOutside(1, 0.25f);
    EXPECT_EQ(window.TakeVolumeNews(), 1);
    // The same callback carries the mute switch (bMuted), turned elsewhere.
    endpoint.MuteFromOutside(true);
    EXPECT_EQ(window.TakeVolumeNews(), 1);
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_TRUE(level.muted);

    // Only the default the level is read from: output, console role.
    struct Change {
        EDataFlow flow;
        ERole role;
        int news;
    };
    for (const Change& c :
         {Change{eRender, eConsole, 1}, Change{eCapture, eConsole, 0}, Change{eRender, eCommunications, 0}}) {
        enumerator.SwitchDefault(&device, c.flow, c.role);
        EXPECT_EQ(window.TakeVolumeNews(), c.news) << "flow " << c.flow << ", role " << c.role;
    }
}

// The system tells of our own writes too, with the context we gave them:
// that echo posts nothing.  A change under any other context is news, the
// mixer's (none) and a second copy of the program's (its own) alike.
TEST_F(Win32VolumeWatch, PostsChangesMadeElsewhereButNotTheEchoOfOurOwn) {
    VolumeDevice volume(Use(enumerator), FakeWaveVolume());
    volume.Watch(window.get());

    ASSERT_TRUE(volume.Write(Word(0x2000, 0x6000)));
    ASSERT_TRUE(volume.WriteMute(true));
    ASSERT_TRUE(volume.WriteMute(false));
    ASSERT_EQ(endpoint.contexts.size(), 4u) << "two channels and two turns of the switch";
    EXPECT_EQ(window.TakeVolumeNews(), 0);
    const GUID ours = endpoint.contexts[0];
    EXPECT_FALSE(IsEqualGUID(ours, GUID{}));
    for (const GUID& c : endpoint.contexts) EXPECT_TRUE(IsEqualGUID(c, ours)) << "one context for the process";

    GUID secondCopy{};
    ASSERT_EQ(::CoCreateGuid(&secondCopy), S_OK);
    struct Elsewhere {
        const char* name;
        GUID context;
    };
    for (const Elsewhere& e : {Elsewhere{"a mixer", GUID{}}, Elsewhere{"a second copy", secondCopy}}) {
        SCOPED_TRACE(e.name);
        endpoint.ChangeFromOutside(1, 0.25f, e.context);
        EXPECT_EQ(window.TakeVolumeNews(), 1);
        endpoint.MuteFromOutside(true, e.context);
        EXPECT_EQ(window.TakeVolumeNews(), 1);
    }
    // Without data there is no telling whose it was.
    test::OnWorkerThread([&] { endpoint.callbacks.at(0)->OnNotify(nullptr); });
    EXPECT_EQ(window.TakeVolumeNews(), 1);
    // A new default device is news whoever chose it, also right after a write.
    ASSERT_TRUE(volume.Write(Word(0x1000, 0x1000)));
    enumerator.SwitchDefault(&device);
    EXPECT_EQ(window.TakeVolumeNews(), 1);
}

// Stopping leaves nothing registered, nothing posting (not even a call the
// system had already started) and no reference held; so does going away
// while watching.
TEST_F(Win32VolumeWatch, StopAndDestructionLeaveNothingBehind) {
    {
        VolumeDevice volume(Use(enumerator), FakeWaveVolume());
        volume.Watch(window.get());
        ASSERT_EQ(endpoint.callbacks.size(), 1u);
        IAudioEndpointVolumeCallback* late = endpoint.callbacks[0];
        late->AddRef();

        volume.Watch(nullptr);
        EXPECT_TRUE(endpoint.callbacks.empty());
        EXPECT_TRUE(enumerator.clients.empty());
        AUDIO_VOLUME_NOTIFICATION_DATA data{};
        test::OnWorkerThread([&] { late->OnNotify(&data); });
        EXPECT_EQ(window.TakeVolumeNews(), 0);
        EXPECT_EQ(late->Release(), 0u) << "the notifier outlived its watch";

        volume.Watch(window.get());
        ASSERT_EQ(endpoint.callbacks.size(), 1u);
    }
    EXPECT_TRUE(endpoint.callbacks.empty());
    EXPECT_TRUE(enumerator.clients.empty());
    EXPECT_EQ(endpoint.refs, 1u);
    EXPECT_EQ(device.refs, 1u);
    EXPECT_EQ(enumerator.refs, 1u);
}

}  // namespace
}  // namespace wendrel::plat::win32
