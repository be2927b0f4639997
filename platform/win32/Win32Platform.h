// The Windows backend: the platform interface on the plain Win32 API.
//
// The class is declared once here and defined by concern:
//   Win32Platform.cpp  message loop, dispatch, timers, hot keys, cursor, misc
//   Win32Windows.cpp   window classes, the window procedure, create / show /
//                      move / shape / present
//   Win32Wheel.cpp     the low-level mouse hook that brings the wheel to the
//                      level window while hover has it shown
//   Win32Tray.cpp      the notification-area icon and "TaskbarCreated"
//   Win32Menu.cpp      pop-up menu, message box, hint window, shell open
//   Win32Volume.cpp    the volume word (Core Audio, wave mapper fallback)
//   Win32VolumeNotify.cpp  Core Audio's notifications, posted to the watcher
#pragma once

#include "platform/Platform.h"
#include "platform/win32/Win32Dpi.h"
#include "platform/win32/Win32Handles.h"
#include "platform/win32/Win32Volume.h"

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>

namespace wendrel::plat::win32 {

inline HWND ToHwnd(Handle h) { return reinterpret_cast<HWND>(h); }
inline Handle ToHandle(HWND h) { return reinterpret_cast<Handle>(h); }

// The last pixels presented to a window, kept to repaint it on WM_PAINT:
// a top-down 32-bit DIB section selected into a memory DC.  The DC is
// declared last so that it goes first, releasing the bitmap it holds.
struct Surface {
    UniqueBitmap bitmap;
    UniqueMemDc dc;
    std::uint32_t* bits = nullptr;
    std::int32_t width = 0, height = 0;
};

// What the backend keeps for each window it created.
struct WindowRecord {
    WindowKind kind = WindowKind::Utility;
    UniqueWindow hwnd;
    std::unique_ptr<Surface> surface;
    bool trackingLeave = false;  // TrackMouseEvent(TME_LEAVE) armed
};

struct TrayEntry {
    HWND window = nullptr;
    UINT id = 0;
    IconImage image;        // the layer's picture, to make the icon again at another size
    std::int32_t size = 0;  // the icon's width and height in pixels
    UniqueIcon icon;
    std::wstring tip;
};

class Win32Platform final : public Platform {
public:
    // The volume lives in the system's Core Audio and wave mapper, and the
    // DPI in whichever functions the system has; the backend's tests hand
    // in their own.
    using EnumeratorSource = ComPtr<IMMDeviceEnumerator> (*)();
    explicit Win32Platform(EnumeratorSource openEnumerator = &OpenSystemEnumerator,
                           WaveVolume wave = SystemWaveVolume(), DpiFunctions dpi = SystemDpiFunctions());
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    // The one instance of a run, for the system's callbacks (window
    // procedure, timer procedure, low-level hook) that carry no context.
    static Win32Platform* Instance() { return instance_; }

    void SetDispatcher(Dispatcher dispatcher, void* context) override;
    bool NextMessage(Message& msg) override;
    void Dispatch(const Message& msg) override;
    void PostQuit(int exitCode) override;
    void Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) override;
    std::uint32_t TickCount() override;

    Handle CreateNativeWindow(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style,
                              Handle owner) override;
    void DestroyNativeWindow(Handle window) override;
    void ShowNativeWindow(Handle window, ShowCommand command) override;
    bool IsNativeWindowVisible(Handle window) override;
    void SetNativeWindowBounds(Handle window, Rect bounds) override;
    void SetNativeWindowTitle(Handle window, const std::string& title) override;
    bool SetNativeWindowShape(Handle window, const Shape* shape, bool redraw) override;
    void Present(Handle window, const PixelView& surface, Rect changed) override;
    void SetFocusWindow(Handle window) override;
    Handle ForegroundWindow() override;
    bool MakeForegroundWindow(Handle window) override;
    Point CursorPos() override;
    MonitorArea MonitorAt(Point p) override;
    void CaptureWheel(Handle window) override;

    bool StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc) override;
    bool StopTimer(Handle window, std::uintptr_t id) override;

    bool GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) override;
    bool ReleaseHotKey(Handle window, std::int32_t id) override;

    bool TrayAdd(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) override;
    bool TrayModify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) override;
    bool TrayRemove(Handle window, std::uint32_t id) override;
    bool TraySetTip(Handle window, std::uint32_t id, const TrayTip& tip) override;
    // The Windows shell draws no menus of its own: the menu is ours.
    void TraySetMenu(Handle, std::uint32_t, const std::vector<MenuEntry>&) override {}

    void ShowHintWindow(Point screenPos, const std::string& text) override;
    void HideHintWindow() override;

    std::uint32_t TrackMenu(Handle owner, const std::vector<MenuEntry>& entries, Point at) override;
    int ShowMessageBox(Handle owner, const std::string& text, const std::string& caption, std::uint32_t flags) override;

    bool ShellOpen(Handle owner, const std::string& verb, const std::string& file) override;
    std::string HelpDocument() override;

    bool VolumeRead(VolumeLevel& level) override;
    void WatchVolume(Handle window) override;
    bool VolumeWrite(std::uint32_t word) override;
    bool MuteWrite(bool muted) override;

    // Used by the system callbacks.
    LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void RunTimerProc(HWND hwnd, UINT_PTR id, DWORD time);
    bool OnLowLevelWheel(const MSLLHOOKSTRUCT& info);
    // Whether the low-level wheel hook is in place now: it must exist only
    // while a window shown by hover takes the wheel.
    bool WheelCaptured() const { return static_cast<bool>(wheelHook_); }
    // The pixel size of the tray icons a window owns (16 at 100 %).
    std::int32_t TrayIconSizeFor(HWND window) const;
    // The size the icon of a window and id has now; 0 when there is none.
    std::int32_t TrayIconWidth(Handle window, std::uint32_t id) const {
        const auto it = trays_.find({ToHwnd(window), id});
        return it == trays_.end() ? 0 : it->second.size;
    }
    // The icon the shell was last handed for it, null for none.
    HICON TrayIconHandle(Handle window, std::uint32_t id) const {
        const auto it = trays_.find({ToHwnd(window), id});
        return it == trays_.end() ? nullptr : it->second.icon.get();
    }

private:
    // The folder that holds the running executable, with a trailing separator.
    static std::string ExecutableDir();

    WindowRecord* Find(HWND hwnd);
    void Deliver(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam);
    void Paint(WindowRecord& rec);
    void ReleaseWheel(HWND hidden);
    TrayEntry MakeEntry(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) const;
    // Makes a window's tray icons again where their size changed with the DPI.
    void ReloadTrayIcons(HWND window, UINT dpi);
    VolumeDevice& Volume();
    void DestroyAll();

    static Win32Platform* instance_;

    ComApartment com_;
    Dispatcher dispatcher_ = nullptr;
    void* dispatchContext_ = nullptr;
    MSG lastNative_{};  // the native form of what NextMessage last returned

    std::unordered_map<HWND, std::unique_ptr<WindowRecord>> windows_;
    std::map<std::pair<HWND, UINT_PTR>, TimerProc> timerProcs_;
    std::map<std::pair<HWND, UINT>, TrayEntry> trays_;

    UniqueHook wheelHook_;
    HWND wheelTarget_ = nullptr;  // the window hover has shown, that the hook feeds

    UniqueWindow hint_;
    std::wstring hintText_;
    UniqueFont hintFont_;

    UINT taskbarCreated_ = 0;
    DpiSource dpi_;
    // Made at the first volume call (Volume()), inside the apartment com_ opened.
    EnumeratorSource openEnumerator_;
    WaveVolume wave_;
    std::optional<VolumeDevice> volume_;

    friend LRESULT CALLBACK HintProc(HWND, UINT, WPARAM, LPARAM);
};

// The window class names the backend registers.
inline constexpr wchar_t kWindowClass[] = L"WendrelWindow";
inline constexpr wchar_t kHintClass[] = L"WendrelHint";

}  // namespace wendrel::plat::win32
