// The pixels per inch of a monitor or a window, read with whichever of the
// system's DPI functions this Windows has.
//
// GetDpiForWindow came with Windows 10 (1607) and GetDpiForMonitor with
// 8.1 (in shcore.dll, which 7 lacks), so both are looked up at run time: a
// program linked against either would not even start on an older system.
// What remains everywhere is the screen's LOGPIXELSX, the one DPI of the
// whole desktop.  The functions come in as a table so that the backend's
// tests can hand in their own and walk the chain.
#pragma once

#include "platform/win32/Win32Handles.h"

namespace wendrel::plat::win32 {

struct DpiFunctions {
    UINT(WINAPI* dpiForWindow)(HWND) = nullptr;
    // The effective DPI is asked for (MDT_EFFECTIVE_DPI): the one the user's
    // scale setting gives, which is what a per-monitor program draws for.
    HRESULT(WINAPI* dpiForMonitor)(HMONITOR, int kind, UINT* x, UINT* y) = nullptr;
    // GetDeviceCaps(LOGPIXELSX) of the screen; always there.
    int (*screenDpi)() = nullptr;
    // GetSystemMetricsForDpi (Windows 10, 1607): a metric at any DPI, not
    // only at the one the program started with.
    int(WINAPI* metricForDpi)(int index, UINT dpi) = nullptr;
};

// The table of this system, looked up once per run.
DpiFunctions SystemDpiFunctions();

class DpiSource {
public:
    explicit DpiSource(DpiFunctions functions) : f_(functions) {}

    // The DPI a window is drawn for: its own, else its monitor's.
    UINT ForWindow(HWND window) const;
    // The DPI of a monitor, else the desktop's.
    UINT ForMonitor(HMONITOR monitor) const;
    // The small-icon width the taskbar uses at a DPI (SM_CXSMICON).
    int SmallIconWidth(UINT dpi) const;

private:
    UINT Screen() const;

    DpiFunctions f_;
};

}  // namespace wendrel::plat::win32
