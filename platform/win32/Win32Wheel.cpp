// The wheel for the level window, whatever "scroll inactive windows" says.
//
// With that setting on (the default since Windows 10) the system sends the
// wheel to the window under the pointer -- the taskbar, as the pointer rests
// on the tray icon -- and the focused level window would never see it.  So
// while hover has the level window shown, a low-level mouse hook takes every
// wheel notch and posts it to that window as an ordinary wheel message.  The
// hook exists only from CaptureWheel until that window hides: a window shown
// any other way (the start-up show, say) never takes the wheel from the rest
// of the desktop, and the rest of the time nothing of ours sits in the
// system's input path.
#include "platform/win32/Win32Platform.h"

namespace wendrel::plat::win32 {

namespace {

LRESULT CALLBACK LowLevelMouse(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == WM_MOUSEWHEEL) {
        auto* self = Win32Platform::Instance();
        if (self && self->OnLowLevelWheel(*reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam))) return 1;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void Win32Platform::CaptureWheel(Handle window) {
    const HWND hwnd = ToHwnd(window);
    if (!Find(hwnd) || !::IsWindowVisible(hwnd)) return;
    wheelTarget_ = hwnd;
    if (!wheelHook_) wheelHook_.reset(::SetWindowsHookExW(WH_MOUSE_LL, &LowLevelMouse, ::GetModuleHandleW(nullptr), 0));
}

void Win32Platform::ReleaseWheel(HWND hidden) {
    if (hidden != wheelTarget_) return;
    wheelHook_.reset();
    wheelTarget_ = nullptr;
}

// True: the notch now goes to the level window alone (swallowed, so it is
// not delivered a second time to whatever lies under the pointer).
bool Win32Platform::OnLowLevelWheel(const MSLLHOOKSTRUCT& info) {
    if (!wheelTarget_ || !::IsWindowVisible(wheelTarget_)) return false;
    const auto delta = static_cast<std::int16_t>(HIWORD(info.mouseData));
    std::uint32_t keys = 0;
    if (::GetAsyncKeyState(VK_SHIFT) < 0) keys |= kKeyShift;
    if (::GetAsyncKeyState(VK_CONTROL) < 0) keys |= kKeyControl;
    ::PostMessageW(wheelTarget_, WM_MOUSEWHEEL, static_cast<WPARAM>(PackWheel(delta, keys)),
                   static_cast<LPARAM>(PackPoint(info.pt.x, info.pt.y)));
    return true;
}

}  // namespace wendrel::plat::win32
