// The DPI the Windows backend reports, from a fake set of system functions:
// each step of the chain GetDpiForWindow, GetDpiForMonitor, LOGPIXELSX is
// taken only where the one before it is missing or fails, and the level
// window follows WM_DPICHANGED before the layer hears of it; the tray icon
// made at the taskbar's size for each DPI, with the level's band.
#include "platform/PictureSource.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Platform.h"
#include "platform/win32/Win32TrayIcon.h"
#include "tests/support/WavePixels.h"
#include "tray/TrayPicture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace wendrel::plat::win32 {
namespace {

// What the fake system answers; 0 is a failure, as the real calls report it.
struct FakeSystem {
    UINT windowDpi = 0;
    UINT monitorDpi = 0;
    int screenDpi = 0;
    bool metricKnown = true;  // GetSystemMetricsForDpi answers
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
// The small-icon width scales with the DPI, as Windows 10's does.
int WINAPI FakeMetricForDpi(int index, UINT dpi) {
    return fake.metricKnown && index == SM_CXSMICON ? ::MulDiv(16, static_cast<int>(dpi), 96) : 0;
}

DpiFunctions Functions(bool window, bool monitor, bool screen) {
    DpiFunctions f;
    if (window) f.dpiForWindow = &FakeDpiForWindow;
    if (monitor) f.dpiForMonitor = &FakeDpiForMonitor;
    if (screen) f.screenDpi = &FakeScreenDpi;
    if (window) f.metricForDpi = &FakeMetricForDpi;  // both came with the same Windows 10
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

TEST(Win32TrayIconTest, TheTaskbarsSmallIconWidthSnapsDownToASizeWeDrawFor) {
    const std::pair<int, std::int32_t> cases[] = {{0, 16},  {15, 16}, {16, 16}, {20, 20}, {23, 20}, {24, 24},
                                                  {28, 24}, {32, 32}, {36, 32}, {40, 40}, {48, 48}, {64, 48}};
    for (const auto& [width, size] : cases) EXPECT_EQ(TrayIconSize(width), size) << width;
}

TEST_F(Win32DpiTest, TheSmallIconWidthIsForTheDpiWhereTheSystemCanTell) {
    fake.windowDpi = 144;
    EXPECT_EQ(DpiSource(Functions(true, true, true)).SmallIconWidth(144), 24);
    EXPECT_EQ(DpiSource(Functions(true, true, true)).SmallIconWidth(240), 40);
    // Older systems, or a refusal: the one size of the desktop.
    EXPECT_EQ(DpiSource(Functions(false, true, true)).SmallIconWidth(144), ::GetSystemMetrics(SM_CXSMICON));
    fake.metricKnown = false;
    EXPECT_EQ(DpiSource(Functions(true, true, true)).SmallIconWidth(144), ::GetSystemMetrics(SM_CXSMICON));
}

// A picture source that paints each size in a colour of its own and notes
// which sizes it was asked for.
class StampedSizes final : public PictureSource {
public:
    mutable std::vector<std::int32_t> asked;

protected:
    std::vector<std::uint32_t> Draw(std::int32_t size) const override {
        asked.push_back(size);
        return std::vector<std::uint32_t>(static_cast<size_t>(size * size),
                                          0xFF000000u | static_cast<std::uint32_t>(size));
    }
};

// Each taskbar size gets the picture drawn for it, as an icon of that size;
// an icon with no picture at a size keeps its one picture for the shell to fit.
TEST(Win32TrayIconTest, TheIconIsThePictureDrawnForTheTaskbarsSize) {
    IconImage icon;
    icon.width = icon.height = 16;
    icon.argb.assign(256, 0xFF0000FFu);
    icon.source = std::make_shared<StampedSizes>();
    for (const std::int32_t size : {16, 20, 24, 32, 40, 48}) {
        SCOPED_TRACE(size);
        const IconImage picture = PictureAtSize(icon, size);
        ASSERT_EQ(picture.width, size);
        ASSERT_EQ(picture.height, size);
        EXPECT_EQ(picture.argb, std::vector<std::uint32_t>(static_cast<size_t>(size * size),
                                                           0xFF000000u | static_cast<std::uint32_t>(size)));

        const UniqueIcon made = IconFromPixels(picture);
        ASSERT_TRUE(made);
        ICONINFO info{};
        ASSERT_TRUE(::GetIconInfo(made.get(), &info));
        BITMAP bm{};
        ::GetObjectW(info.hbmColor, sizeof bm, &bm);
        EXPECT_EQ(bm.bmWidth, size);
        EXPECT_EQ(bm.bmHeight, size);
        ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
    }

    IconImage plain = icon;
    plain.source.reset();
    EXPECT_EQ(PictureAtSize(plain, 24).width, 16);
    EXPECT_TRUE(IconFromPixels(PictureAtSize(plain, 24)));
    // Pixels that do not fit their stated size make no icon.
    plain.argb.pop_back();
    EXPECT_FALSE(IconFromPixels(PictureAtSize(plain, 24)));
}

// The icon is made at the taskbar's size when added, and again when the DPI
// of the window that owns it changes.
TEST_F(Win32PlatformDpiTest, TheTrayIconFollowsTheTaskbarsDpi) {
    fake.windowDpi = 144;
    Start(Functions(true, true, true));
    const Handle tray = owned->CreateNativeWindow(WindowKind::Utility, "", {}, {}, 0);
    const auto drawn = std::make_shared<StampedSizes>();
    IconImage picture;
    picture.width = picture.height = 16;
    picture.argb.assign(256, 0xFF336699u);
    picture.source = drawn;
    owned->TrayAdd(tray, 1, picture, "Wendrel");  // the shell may be away; the icon is made all the same
    EXPECT_EQ(owned->TrayIconWidth(tray, 1), 24);

    RECT unused{};
    ::SendMessageW(ToHwnd(tray), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&unused));
    EXPECT_EQ(owned->TrayIconWidth(tray, 1), 32);
    ::SendMessageW(ToHwnd(tray), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&unused));
    EXPECT_EQ(owned->TrayIconWidth(tray, 1), 16);
    // Each picture drawn for the size it is shown at, once.
    EXPECT_EQ(drawn->asked, (std::vector<std::int32_t>{24, 32, 16}));
    EXPECT_TRUE(delivered.empty());  // nothing for the layer to redraw
    owned->TrayRemove(tray, 1);
}

// Another picture (the muted loudspeaker) is made at the taskbar's size,
// and it alone is drawn again when the DPI changes, even where the shell
// refused the change.
TEST_F(Win32PlatformDpiTest, AnotherPictureIsMadeAtTheTaskbarsSizeAndFollowsItsDpi) {
    fake.windowDpi = 144;
    Start(Functions(true, true, true));
    const Handle tray = owned->CreateNativeWindow(WindowKind::Utility, "", {}, {}, 0);
    const auto normal = std::make_shared<StampedSizes>();
    const auto muted = std::make_shared<StampedSizes>();
    IconImage picture;
    picture.source = normal;
    owned->TrayAdd(tray, 1, picture, "Wendrel");
    picture.source = muted;
    owned->TrayModify(tray, 1, picture, "Wendrel");
    EXPECT_EQ(owned->TrayIconWidth(tray, 1), 24);

    RECT unused{};
    ::SendMessageW(ToHwnd(tray), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&unused));
    EXPECT_EQ(owned->TrayIconWidth(tray, 1), 32);
    EXPECT_EQ(normal->asked, (std::vector<std::int32_t>{24}));
    EXPECT_EQ(muted->asked, (std::vector<std::int32_t>{24, 32}));
    EXPECT_FALSE(owned->TrayModify(tray, 2, picture, "Wendrel"));  // no such icon
    owned->TrayRemove(tray, 1);
}

// An icon's colour pixels as 0xAARRGGBB, and its width.
std::vector<std::uint32_t> IconArgb(HICON icon, int& side) {
    ICONINFO info{};
    side = 0;
    if (!::GetIconInfo(icon, &info)) return {};
    BITMAP bm{};
    ::GetObjectW(info.hbmColor, sizeof bm, &bm);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = bm.bmWidth;
    bi.bmiHeader.biHeight = -bm.bmHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> argb(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
    const HDC dc = ::GetDC(nullptr);
    ::GetDIBits(dc, info.hbmColor, 0, static_cast<UINT>(bm.bmHeight), argb.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, dc);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    side = bm.bmWidth == bm.bmHeight ? bm.bmWidth : 0;
    return argb;
}

// The program's icon as the level crosses into another band, and across
// changes of DPI: each icon handed to the shell has that band's waves at
// the taskbar's size.
TEST_F(Win32PlatformDpiTest, TheIconHasTheWavesOfTheLevelsBandAtEveryDpi) {
    fake.windowDpi = 96;
    Start(Functions(true, true, true));
    const Handle tray = owned->CreateNativeWindow(WindowKind::Utility, "", {}, {}, 0);
    const auto pictureOf = [](TrayLook look) {
        IconImage icon;
        icon.source = TrayPicture(look);
        icon.argb = icon.source->Pixels(16);
        icon.width = icon.height = 16;
        return icon;
    };
    owned->TrayAdd(tray, 1, pictureOf(TrayLook::TwoWaves), "Wendrel");
    const struct {
        TrayLook look;
        bool inner, outer;
    } looks[] = {{TrayLook::OneWave, true, false},
                 {TrayLook::NoWave, false, false},
                 {TrayLook::TwoWaves, true, true},
                 {TrayLook::Muted, false, false}};
    RECT unused{};
    for (const auto& l : looks) {
        owned->TrayModify(tray, 1, pictureOf(l.look), "Wendrel");
        for (const UINT dpi : {96u, 144u, 192u, 120u}) {
            SCOPED_TRACE(::testing::Message() << "look " << static_cast<int>(l.look) << " at " << dpi << " dpi");
            ::SendMessageW(ToHwnd(tray), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&unused));
            int side = 0;
            const std::vector<std::uint32_t> argb = IconArgb(owned->TrayIconHandle(tray, 1), side);
            ASSERT_EQ(side, owned->TrayIconWidth(tray, 1));
            ASSERT_EQ(side, static_cast<int>(dpi / 6));  // 16, 24, 32, 20
            const testing::WavePixels waves = testing::CountWaves(argb, side);
            EXPECT_EQ(waves.inner > 0, l.inner) << waves.inner;
            EXPECT_EQ(waves.outer > 0, l.outer) << waves.outer;
        }
    }
    owned->TrayRemove(tray, 1);
}

}  // namespace
}  // namespace wendrel::plat::win32
