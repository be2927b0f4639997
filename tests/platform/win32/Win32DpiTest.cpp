// The DPI the Windows backend reports, from a fake set of system functions:
// each step of the chain GetDpiForWindow, GetDpiForMonitor, LOGPIXELSX is
// taken only where the one before it is missing or fails, and the level
// window follows WM_DPICHANGED before the layer hears of it.
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wendrel::plat::win32 {
namespace {

// What the fake system answers; 0 is a failure, as the real calls report it.
struct FakeSystem {
    UINT windowDpi = 0;
    UINT monitorDpi = 0;
    int screenDpi = 0;
    HMONITOR askedMonitor = nullptr;
} fake;

UINT WINAPI FakeDpiForWindow(HWND) { return fake.windowDpi; }
HRESULT WINAPI FakeDpiForMonitor(HMONITOR monitor, int kind, UINT* x, UINT* y) {
    fake.askedMonitor = monitor;
    if (kind != 0 || fake.monitorDpi == 0) return E_INVALIDARG;  // only the effective DPI is known
    *x = *y = fake.monitorDpi;
    return S_OK;
}
int FakeScreenDpi() { return fake.screenDpi; }

DpiFunctions Functions(bool window, bool monitor, bool screen) {
    DpiFunctions f;
    if (window) f.dpiForWindow = &FakeDpiForWindow;
    if (monitor) f.dpiForMonitor = &FakeDpiForMonitor;
    if (screen) f.screenDpi = &FakeScreenDpi;
    return f;
}

class Win32DpiTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake = {};
        window.reset(::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                       ::GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(window);
    }
    UniqueWindow window;
};

TEST_F(Win32DpiTest, EachStepAnswersOnlyWhereTheOneBeforeCannot) {
    struct Case {
        const char* what;
        bool hasWindow, hasMonitor, hasScreen;
        UINT windowDpi, monitorDpi;
        int screenDpi;
        UINT forWindow, forMonitor;
    };
    const Case cases[] = {
        {"all present", true, true, true, 144, 120, 168, 144, 120},
        {"no GetDpiForWindow", false, true, true, 0, 120, 168, 120, 120},
        {"GetDpiForWindow fails", true, true, true, 0, 120, 168, 120, 120},
        {"GetDpiForMonitor fails", true, true, true, 0, 0, 168, 168, 168},
        {"only LOGPIXELSX", false, false, true, 144, 120, 192, 192, 192},
        {"not even the screen DC", false, false, true, 0, 0, 0, 96, 96},
        {"nothing at all", false, false, false, 0, 0, 0, 96, 96},
    };
    const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONEAREST);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake.windowDpi = c.windowDpi;
        fake.monitorDpi = c.monitorDpi;
        fake.screenDpi = c.screenDpi;
        const DpiSource source(Functions(c.hasWindow, c.hasMonitor, c.hasScreen));
        EXPECT_EQ(source.ForWindow(window.get()), c.forWindow);
        EXPECT_EQ(source.ForMonitor(monitor), c.forMonitor);
    }
}

// Without a DPI of its own, a window has that of the monitor it is on.
TEST_F(Win32DpiTest, AWindowWithoutItsOwnDpiAsksForItsMonitor) {
    fake.monitorDpi = 120;
    const DpiSource source(Functions(false, true, true));
    EXPECT_EQ(source.ForWindow(window.get()), 120u);
    EXPECT_EQ(fake.askedMonitor, ::MonitorFromWindow(window.get(), MONITOR_DEFAULTTONEAREST));
}

bool NoWaveRead(std::uint32_t&) { return false; }
bool NoWaveWrite(std::uint32_t) { return false; }
ComPtr<IMMDeviceEnumerator> NoEnumerator() { return {}; }

class Win32PlatformDpiTest : public ::testing::Test {
protected:
    void Start(DpiFunctions functions) {
        owned = std::make_unique<Win32Platform>(&NoEnumerator, WaveVolume{&NoWaveRead, &NoWaveWrite}, functions);
        owned->SetDispatcher(
            [](void* self, const Message& m) { static_cast<Win32PlatformDpiTest*>(self)->delivered.push_back(m); },
            this);
    }
    void SetUp() override { fake = {}; }
    std::unique_ptr<Win32Platform> owned;
    std::vector<Message> delivered;
};

// Placement takes the scale of the monitor under the point, before placing.
TEST_F(Win32PlatformDpiTest, TheMonitorUnderAPointTellsItsDpi) {
    fake.monitorDpi = 144;
    fake.screenDpi = 96;
    Start(Functions(true, true, true));
    const MonitorArea area = owned->MonitorAt({1, 1});
    EXPECT_EQ(area.dpi, 144);
    EXPECT_EQ(fake.askedMonitor, ::MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTONEAREST));
    EXPECT_GT(area.monitor.right, area.monitor.left);

    owned.reset();
    fake.screenDpi = 120;
    Start(Functions(false, false, true));
    EXPECT_EQ(owned->MonitorAt({1, 1}).dpi, 120);
}

TEST_F(Win32PlatformDpiTest, TheLevelWindowTakesTheSuggestedBoundsThenTheLayerIsTold) {
    Start(Functions(false, false, true));
    const Handle app = owned->CreateNativeWindow(WindowKind::Application, "Wendrel", {}, {}, 0);
    const Handle form = owned->CreateNativeWindow(WindowKind::Form, "WendrelForm", {0, 0, 26, 163}, {}, app);
    ASSERT_NE(form, 0u);

    RECT suggested{100, 50, 139, 295};  // 1.5 times the size, where the system wants it
    ::SendMessageW(ToHwnd(form), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    ::GetWindowRect(ToHwnd(form), &now);
    EXPECT_EQ(now.left, 100);
    EXPECT_EQ(now.top, 50);
    EXPECT_EQ(now.right, 139);
    EXPECT_EQ(now.bottom, 295);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].window, form);
    EXPECT_EQ(delivered[0].message, static_cast<std::uint32_t>(kMsgDpiChanged));
    EXPECT_EQ(delivered[0].wParam, 144u);

    // The application window is never drawn: it keeps its (empty) size and
    // the layer has nothing to redraw for it.
    ::SendMessageW(ToHwnd(app), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT appNow{};
    ::GetWindowRect(ToHwnd(app), &appNow);
    EXPECT_NE(appNow.right - appNow.left, 39);
    EXPECT_EQ(delivered.size(), 1u);
}

}  // namespace
}  // namespace wendrel::plat::win32
