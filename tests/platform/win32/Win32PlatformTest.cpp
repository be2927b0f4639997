// The Windows backend as the window layer drives it: when the low-level
// wheel hook is in place, and volume news travelling from Core Audio's
// thread through the message loop to the layer.
#include "platform/win32/Win32Platform.h"

#include "tests/platform/win32/FakeCoreAudio.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace wendrel::plat::win32 {
namespace {

using test::FakeDevice;
using test::FakeEndpoint;
using test::FakeEnumerator;

FakeEnumerator* enumerator = nullptr;  // what the platform under test opens
ComPtr<IMMDeviceEnumerator> OpenFakeEnumerator() { return ComPtr<IMMDeviceEnumerator>::Share(enumerator); }
bool NoWaveRead(std::uint32_t&) { return false; }
bool NoWaveWrite(std::uint32_t) { return false; }

class Win32PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        enumerator = &fakeEnumerator;
        fakeEnumerator.defaultDevice = &speakers;
        owned = std::make_unique<Win32Platform>(&OpenFakeEnumerator, WaveVolume{&NoWaveRead, &NoWaveWrite});
        owned->SetDispatcher(
            [](void* self, const Message& m) { static_cast<Win32PlatformTest*>(self)->delivered.push_back(m); }, this);
    }
    // Runs the message loop until the queue is empty.
    void Pump() {
        MSG peeked;
        Message m;
        while (::PeekMessageW(&peeked, nullptr, 0, 0, PM_NOREMOVE) && platform().NextMessage(m)) platform().Dispatch(m);
    }
    int Delivered(Handle window, std::uint32_t message) const {
        int n = 0;
        for (const Message& m : delivered) n += m.window == window && m.message == message;
        return n;
    }

    // Declared before the platform, which holds references to them until it goes.
    FakeEnumerator fakeEnumerator;
    FakeEndpoint speakersLevel{{0.5f, 0.5f}}, headphonesLevel{{0.2f, 0.2f}};
    FakeDevice speakers{L"speakers", speakersLevel}, headphones{L"headphones", headphonesLevel};
    std::unique_ptr<Win32Platform> owned;
    Win32Platform& platform() { return *owned; }
    std::vector<Message> delivered;
};

// The hook takes the wheel from the whole desktop: only a window that hover
// has shown may have it, and only until that window hides.
TEST_F(Win32PlatformTest, WheelHookOnlyWhileHoverHasTheWindowShown) {
    const Handle app = platform().CreateNativeWindow(WindowKind::Application, "Wendrel", {}, {}, 0);
    const Handle form = platform().CreateNativeWindow(WindowKind::Form, "WendrelForm", {0, 0, 26, 163}, {}, app);
    ASSERT_NE(form, 0u);
    struct Step {
        const char* what;
        std::function<void()> act;
        bool hooked;
    };
    const Step steps[] = {
        {"shown at start-up", [&] { platform().ShowNativeWindow(form, ShowCommand::Normal); }, false},
        {"hidden again", [&] { platform().ShowNativeWindow(form, ShowCommand::Hide); }, false},
        {"captured while hidden", [&] { platform().CaptureWheel(form); }, false},
        {"shown by hover",
         [&] {
             platform().ShowNativeWindow(form, ShowCommand::NoActivate);
             platform().CaptureWheel(form);
         },
         true},
        {"another window hidden", [&] { platform().ShowNativeWindow(app, ShowCommand::Hide); }, true},
        {"hidden", [&] { platform().ShowNativeWindow(form, ShowCommand::Hide); }, false},
        {"shown some other way", [&] { platform().ShowNativeWindow(form, ShowCommand::Normal); }, false},
        {"shown by hover again", [&] { platform().CaptureWheel(form); }, true},
        {"destroyed while shown", [&] { platform().DestroyNativeWindow(form); }, false},
    };
    for (const Step& s : steps) {
        s.act();
        EXPECT_EQ(platform().WheelCaptured(), s.hooked) << s.what;
    }
}

// A new default device: the news posted on the system's thread reaches the
// layer through the message loop, and by then the level watch has moved to
// the new device, so its own changes are heard too.
TEST_F(Win32PlatformTest, VolumeNewsReachesTheLayerAndTheWatchFollowsTheDefault) {
    const Handle watcher = platform().CreateNativeWindow(WindowKind::Utility, "", {}, {}, 0);
    platform().WatchVolume(watcher);

    speakersLevel.ChangeFromOutside(1, 0.25f);
    Pump();
    EXPECT_EQ(Delivered(watcher, kMsgVolumeChanged), 1);

    fakeEnumerator.SwitchDefault(&headphones);
    Pump();
    EXPECT_EQ(Delivered(watcher, kMsgVolumeChanged), 2);
    EXPECT_TRUE(speakersLevel.callbacks.empty());
    ASSERT_EQ(headphonesLevel.callbacks.size(), 1u);
    headphonesLevel.ChangeFromOutside(0, 0.9f);
    Pump();
    EXPECT_EQ(Delivered(watcher, kMsgVolumeChanged), 3);

    platform().WatchVolume(0);
    EXPECT_TRUE(headphonesLevel.callbacks.empty());
    EXPECT_TRUE(fakeEnumerator.clients.empty());
}

}  // namespace
}  // namespace wendrel::plat::win32
