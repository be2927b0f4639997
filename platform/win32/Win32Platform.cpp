// The Windows backend's message loop, dispatch, timers, hot keys, cursor and
// foreground calls, and the factory the program entry uses.
//
// Message identifiers of the platform interface are the Win32 ones, so a
// native MSG passes through almost unchanged: NextMessage copies it out and
// keeps the native record, Dispatch hands it to DispatchMessage, and the
// window procedure (Win32Windows.cpp) gives it to the dispatcher.  Sent
// messages (activation) and the messages the system's own modal loops
// dispatch reach the dispatcher through the same window procedure.
#include "platform/win32/Win32Platform.h"

#include "platform/Native.h"
#include "platform/win32/Win32Text.h"

namespace wendrel::plat::win32 {

Win32Platform* Win32Platform::instance_ = nullptr;

namespace {

// Every timer that carries a procedure is set with this one trampoline: the
// layer's TimerProc is a plain function, whose calling convention need not
// match the system's (it does not on 32-bit Windows).
void CALLBACK TimerTrampoline(HWND hwnd, UINT, UINT_PTR id, DWORD time) {
    if (auto* self = Win32Platform::Instance()) self->RunTimerProc(hwnd, id, time);
}

LRESULT CALLBACK WindowProcEntry(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (auto* self = Win32Platform::Instance()) return self->WindowProc(h, m, w, l);
    return ::DefWindowProcW(h, m, w, l);
}

}  // namespace

Win32Platform::Win32Platform(EnumeratorSource openEnumerator, WaveVolume wave, DpiFunctions dpi)
    : dpi_(dpi), openEnumerator_(openEnumerator), wave_(wave) {
    instance_ = this;
    taskbarCreated_ = ::RegisterWindowMessageW(L"TaskbarCreated");

    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &WindowProcEntry;
    wc.hInstance = module;
    wc.hIcon = ::LoadIconW(module, L"MAINICON");
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.lpszClassName = kWindowClass;
    ::RegisterClassExW(&wc);
}

Win32Platform::~Win32Platform() {
    DestroyAll();
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    ::UnregisterClassW(kWindowClass, module);
    ::UnregisterClassW(kHintClass, module);
    instance_ = nullptr;
}

void Win32Platform::DestroyAll() {
    // The layer may already be gone: nothing said while tearing down (the
    // activation changes of destroyed windows) may reach it.
    dispatcher_ = nullptr;
    if (volume_) volume_->Watch(nullptr);
    wheelHook_.reset();
    wheelTarget_ = nullptr;
    hint_.reset();
    // The icon must leave the notification area with the program.
    for (auto& [key, entry] : trays_) {
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof nid;
        nid.hWnd = entry.window;
        nid.uID = entry.id;
        ::Shell_NotifyIconW(NIM_DELETE, &nid);
    }
    trays_.clear();
    for (auto& [key, proc] : timerProcs_) ::KillTimer(key.first, key.second);
    timerProcs_.clear();
    // Owned windows first: destroying an owner takes its owned windows with
    // it, and WM_NCDESTROY drops each record as its window goes.
    for (const WindowKind kind : {WindowKind::Form, WindowKind::Utility, WindowKind::Application}) {
        std::vector<HWND> doomed;
        for (auto& [hwnd, rec] : windows_)
            if (rec->kind == kind) doomed.push_back(hwnd);
        for (HWND h : doomed) ::DestroyWindow(h);
    }
    windows_.clear();
}

// ---- message loop -------------------------------------------------------

void Win32Platform::SetDispatcher(Dispatcher dispatcher, void* context) {
    dispatcher_ = dispatcher;
    dispatchContext_ = context;
}

bool Win32Platform::NextMessage(Message& msg) {
    MSG native{};
    const BOOL got = ::GetMessageW(&native, nullptr, 0, 0);
    if (got == 0 || got == -1) {
        msg = Message{};
        msg.message = kMsgQuit;
        msg.wParam = got == 0 ? native.wParam : 0;
        return false;
    }
    lastNative_ = native;
    msg.window = ToHandle(native.hwnd);
    msg.message = native.message;
    msg.wParam = native.wParam;
    msg.lParam = native.lParam;
    msg.time = native.time;
    msg.pt = {native.pt.x, native.pt.y};
    // A timer set with a procedure: show the layer its own procedure in
    // lParam, where a native timer message carries the procedure it was set
    // with.
    // (The system may carry its own token for the trampoline in lParam
    // rather than the address, so the timer is recognised by window and id.)
    if (native.message == WM_TIMER && native.lParam != 0) {
        const auto it = timerProcs_.find({native.hwnd, native.wParam});
        if (it != timerProcs_.end()) msg.lParam = reinterpret_cast<std::intptr_t>(it->second);
    }
    return true;
}

void Win32Platform::Dispatch(const Message& msg) {
    const bool same = ToHandle(lastNative_.hwnd) == msg.window && lastNative_.message == msg.message &&
                      static_cast<std::uintptr_t>(lastNative_.wParam) == msg.wParam &&
                      static_cast<std::intptr_t>(lastNative_.lParam) == msg.lParam;
    if (msg.message == kMsgTimer && msg.lParam != 0) {
        // Only a procedure this window's timer was really set with is
        // called; a record of a timer stopped since, or a forged one, calls
        // nothing.  A timer of the system's own (untouched record) goes on
        // to DispatchMessage below.
        const auto it = timerProcs_.find({ToHwnd(msg.window), msg.wParam});
        if (it != timerProcs_.end()) {
            if (reinterpret_cast<std::intptr_t>(it->second) == msg.lParam)
                it->second(msg.window, kMsgTimer, msg.wParam, msg.time);
            return;
        }
        if (!same) return;
    }
    MSG native{};
    if (same) {
        native = lastNative_;
    } else {
        native.hwnd = ToHwnd(msg.window);
        native.message = msg.message;
        native.wParam = static_cast<WPARAM>(msg.wParam);
        native.lParam = static_cast<LPARAM>(msg.lParam);
        native.time = msg.time;
        native.pt = {msg.pt.x, msg.pt.y};
    }
    if (native.hwnd == nullptr) return;  // thread messages have no window to go to
    ::TranslateMessage(&native);
    ::DispatchMessageW(&native);
}

void Win32Platform::PostQuit(int exitCode) { ::PostQuitMessage(exitCode); }

void Win32Platform::Post(Handle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    ::PostMessageW(ToHwnd(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
}

std::uint32_t Win32Platform::TickCount() { return ::GetTickCount(); }

// Hands a message for one of our windows to the window layer.
void Win32Platform::Deliver(HWND hwnd, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
    if (!dispatcher_) return;
    Message m;
    m.window = ToHandle(hwnd);
    m.message = message;
    m.wParam = static_cast<std::uintptr_t>(wParam);
    m.lParam = static_cast<std::intptr_t>(lParam);
    m.time = static_cast<std::uint32_t>(::GetMessageTime());
    const DWORD pos = ::GetMessagePos();
    m.pt = {static_cast<std::int16_t>(LOWORD(pos)), static_cast<std::int16_t>(HIWORD(pos))};
    dispatcher_(dispatchContext_, m);
}

// ---- timers ---------------------------------------------------------------

bool Win32Platform::StartTimer(Handle window, std::uintptr_t id, std::uint32_t intervalMs, TimerProc proc) {
    const HWND hwnd = ToHwnd(window);
    const UINT_PTR set = ::SetTimer(hwnd, static_cast<UINT_PTR>(id), intervalMs, proc ? &TimerTrampoline : nullptr);
    if (set == 0) return false;
    if (proc)
        timerProcs_[{hwnd, static_cast<UINT_PTR>(id)}] = proc;
    else
        timerProcs_.erase({hwnd, static_cast<UINT_PTR>(id)});
    return true;
}

bool Win32Platform::StopTimer(Handle window, std::uintptr_t id) {
    const HWND hwnd = ToHwnd(window);
    timerProcs_.erase({hwnd, static_cast<UINT_PTR>(id)});
    return ::KillTimer(hwnd, static_cast<UINT_PTR>(id)) != FALSE;
}

void Win32Platform::RunTimerProc(HWND hwnd, UINT_PTR id, DWORD time) {
    const auto it = timerProcs_.find({hwnd, id});
    if (it == timerProcs_.end()) return;
    // Copy first: the procedure may stop or replace its own timer.
    const TimerProc proc = it->second;
    proc(ToHandle(hwnd), kMsgTimer, id, time);
}

// ---- hot keys -------------------------------------------------------------

bool Win32Platform::GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
    return ::RegisterHotKey(ToHwnd(window), id, modifiers, key) != FALSE;
}

bool Win32Platform::ReleaseHotKey(Handle window, std::int32_t id) {
    return ::UnregisterHotKey(ToHwnd(window), id) != FALSE;
}

// ---- pointer and foreground ---------------------------------------------------

Point Win32Platform::CursorPos() {
    POINT p{};
    ::GetCursorPos(&p);
    return {p.x, p.y};
}

MonitorArea Win32Platform::MonitorAt(Point p) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    const HMONITOR monitor = ::MonitorFromPoint(POINT{p.x, p.y}, MONITOR_DEFAULTTONEAREST);
    // The scale is that of the monitor the window is about to appear on,
    // taken before it is placed there: the window is sized for it at once.
    const auto dpi = static_cast<std::int32_t>(dpi_.ForMonitor(monitor));
    if (!monitor || !::GetMonitorInfoW(monitor, &info)) {
        const Rect screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
        return {screen, screen, dpi};
    }
    const auto rect = [](const RECT& r) { return Rect{r.left, r.top, r.right, r.bottom}; };
    return {rect(info.rcMonitor), rect(info.rcWork), dpi};
}

Handle Win32Platform::ForegroundWindow() { return ToHandle(::GetForegroundWindow()); }

bool Win32Platform::MakeForegroundWindow(Handle window) {
    const HWND hwnd = ToHwnd(window);
    // The layer is owed an activation of this window.  When the system
    // sends one, the window procedure delivers it; when the window already
    // was the active one, the system stays silent, so it is delivered here.
    const bool wasActive = ::GetActiveWindow() == hwnd;
    const bool ok = ::SetForegroundWindow(hwnd) != FALSE;
    if (ok && wasActive && Find(hwnd)) Deliver(hwnd, kMsgActivate, 1, 0);
    return ok;
}

void Win32Platform::SetFocusWindow(Handle window) { ::SetFocus(ToHwnd(window)); }

// ---- files and volume ---------------------------------------------------------

// The compiled help file ships beside the executable.
std::string Win32Platform::HelpDocument() { return ExecutableDir() + "WRHelp.chm"; }

std::string Win32Platform::ExecutableDir() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        if (path.size() >= 32768) return {};
        path.resize(path.size() * 2);
    }
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    path.resize(slash + 1);
    return Narrow(path);
}

// Core Audio is first asked for its enumerator when the volume is first
// needed, once the program has made its windows and its tray icon.  Made
// before any window, the enumerator's loading of the audio drivers shifted
// the start-up so that under Wine the docked tray icon missed every pointer
// event in about one start of eight.
VolumeDevice& Win32Platform::Volume() {
    if (!volume_) volume_.emplace(openEnumerator_(), wave_);
    return *volume_;
}

bool Win32Platform::VolumeRead(VolumeLevel& level) {
    level.aboveFull = false;  // an endpoint's scalar ends at 1.0
    level.percent = 0;
    return Volume().Read(level);
}
void Win32Platform::WatchVolume(Handle window) {
    if (window || volume_) Volume().Watch(ToHwnd(window));
}
bool Win32Platform::VolumeWrite(std::uint32_t word) { return Volume().Write(word); }
bool Win32Platform::MuteWrite(bool muted) { return Volume().WriteMute(muted); }

}  // namespace wendrel::plat::win32

namespace wendrel::plat {

std::unique_ptr<Platform> MakeNativePlatform() { return std::make_unique<win32::Win32Platform>(); }

}  // namespace wendrel::plat
