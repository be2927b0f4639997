// The DPI fallback chain: GetDpiForWindow, GetDpiForMonitor, LOGPIXELSX.
// Each step that is missing or fails (0, or an error) hands on to the next,
// and the last answers 96 if even the screen DC cannot be had.
#include "platform/win32/Win32Dpi.h"

namespace wendrel::plat::win32 {

namespace {

constexpr UINT kDefaultDpi = USER_DEFAULT_SCREEN_DPI;  // 96, 100 %
constexpr int kEffectiveDpi = 0;                       // MDT_EFFECTIVE_DPI

// A function the running system may lack; null when it does.  The detour
// through the generic function type is how a looked-up address is given
// its real type without the compiler taking it for a mistake.
template <class F>
F Lookup(HMODULE module, const char* name) {
    if (!module) return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name)));
}

int ScreenLogPixels() {
    WindowDc screen(nullptr);
    return screen.get() ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
}

}  // namespace

DpiFunctions SystemDpiFunctions() {
    static const DpiFunctions table = [] {
        DpiFunctions f;
        f.dpiForWindow = Lookup<decltype(f.dpiForWindow)>(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow");
        // Loaded from the system folder only, and kept for the whole run:
        // the table points into it.
        const HMODULE shcore = ::LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        f.dpiForMonitor = Lookup<decltype(f.dpiForMonitor)>(shcore, "GetDpiForMonitor");
        f.screenDpi = &ScreenLogPixels;
        f.metricForDpi = Lookup<decltype(f.metricForDpi)>(::GetModuleHandleW(L"user32.dll"), "GetSystemMetricsForDpi");
        return f;
    }();
    return table;
}

UINT DpiSource::ForWindow(HWND window) const {
    if (f_.dpiForWindow && window)
        if (const UINT dpi = f_.dpiForWindow(window)) return dpi;
    return ForMonitor(window ? ::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) : nullptr);
}

UINT DpiSource::ForMonitor(HMONITOR monitor) const {
    UINT x = 0, y = 0;
    if (f_.dpiForMonitor && monitor && SUCCEEDED(f_.dpiForMonitor(monitor, kEffectiveDpi, &x, &y)) && x != 0) return x;
    return Screen();
}

int DpiSource::SmallIconWidth(UINT dpi) const {
    if (f_.metricForDpi)
        if (const int width = f_.metricForDpi(SM_CXSMICON, dpi); width > 0) return width;
    // Older systems have one DPI for the whole desktop, and this is its size.
    return ::GetSystemMetrics(SM_CXSMICON);
}

UINT DpiSource::Screen() const {
    const int dpi = f_.screenDpi ? f_.screenDpi() : 0;
    return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

}  // namespace wendrel::plat::win32
