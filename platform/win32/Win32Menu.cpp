// The native modal loops and small shell services: the pop-up menu
// (TrackPopupMenu), the message box, the hint window and opening a document
// through the shell.
//
// The menu and the box run the system's own message loops, which dispatch
// our messages straight to the window procedure, so tray notifications and
// timers keep working while they are open.
#include "platform/win32/Win32Platform.h"

#include "platform/win32/Win32Text.h"

#include <shellapi.h>

namespace wendrel::plat::win32 {

std::uint32_t Win32Platform::TrackMenu(Handle owner, const std::vector<MenuEntry>& entries, Point at) {
    UniqueMenu menu(::CreatePopupMenu());
    if (!menu) return 0;
    for (const MenuEntry& e : entries) {
        if (e.IsSeparator())
            ::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr);
        else
            ::AppendMenuW(menu.get(), MF_STRING, e.command, Widen(e.caption).c_str());
    }
    const HWND hwnd = ToHwnd(owner);
    // A menu opened for a notification icon must belong to the foreground
    // window, or it stays open when the user clicks elsewhere; the empty
    // message afterwards makes the next click on the icon work the first time.
    ::SetForegroundWindow(hwnd);
    const BOOL chosen = ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                                         at.x, at.y, 0, hwnd, nullptr);
    ::PostMessageW(hwnd, WM_NULL, 0, 0);
    return chosen > 0 ? static_cast<std::uint32_t>(chosen) : 0;
}

int Win32Platform::ShowMessageBox(Handle owner, const std::string& text, const std::string& caption,
                                  std::uint32_t flags) {
    // The program separates lines with a lone CR.  The text is drawn with
    // CR LF pairs, which every version of the static text control breaks on.
    std::string lines;
    lines.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        lines += text[i];
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) lines += '\n';
    }
    return ::MessageBoxW(ToHwnd(owner), Widen(lines).c_str(), Widen(caption).c_str(), flags);
}

bool Win32Platform::ShellOpen(Handle owner, const std::string& verb, const std::string& file) {
    if (file.empty()) return false;
    // Parameters and directory are empty strings, not null, and the file is
    // passed as one argument: nothing is ever put through a command line.
    const auto result =
        ::ShellExecuteW(ToHwnd(owner), Widen(verb).c_str(), Widen(file).c_str(), L"", L"", SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// ---- hint window ----------------------------------------------------------

LRESULT CALLBACK HintProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = Win32Platform::Instance();
    switch (message) {
    case WM_NCHITTEST: return HTTRANSPARENT;  // the pointer goes through to what lies below
    case WM_PAINT: {
        PaintScope ps(hwnd);
        RECT rc{};
        ::GetClientRect(hwnd, &rc);
        ::FillRect(ps.dc(), &rc, ::GetSysColorBrush(COLOR_INFOBK));
        if (self) {
            SelectGuard font(ps.dc(), self->hintFont_ ? self->hintFont_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
            ::SetBkMode(ps.dc(), TRANSPARENT);
            ::SetTextColor(ps.dc(), ::GetSysColor(COLOR_INFOTEXT));
            ::InflateRect(&rc, -3, -1);
            ::DrawTextW(ps.dc(), self->hintText_.c_str(), static_cast<int>(self->hintText_.size()), &rc,
                        DT_LEFT | DT_NOPREFIX);
        }
        return 0;
    }
    default: return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void Win32Platform::ShowHintWindow(Point screenPos, const std::string& text) {
    hintText_ = Widen(text);
    if (!hint_) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_SAVEBITS | CS_DROPSHADOW;
        wc.lpfnWndProc = &HintProc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        wc.lpszClassName = kHintClass;
        ::RegisterClassExW(&wc);  // fails harmlessly when already registered
        hint_.reset(::CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kHintClass, L"",
                                      WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr, ::GetModuleHandleW(nullptr),
                                      nullptr));
        if (!hint_) return;
        NONCLIENTMETRICSW ncm{};
        ncm.cbSize = sizeof ncm;
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0))
            hintFont_.reset(::CreateFontIndirectW(&ncm.lfStatusFont));
    }
    // Measure the text in the font it is drawn with.
    RECT textRect{0, 0, 0, 0};
    {
        WindowDc dc(hint_.get());
        SelectGuard font(dc.get(), hintFont_ ? hintFont_.get() : ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawTextW(dc.get(), hintText_.c_str(), static_cast<int>(hintText_.size()), &textRect,
                    DT_CALCRECT | DT_LEFT | DT_NOPREFIX);
    }
    RECT frame{0, 0, textRect.right + 6, textRect.bottom + 2};
    ::AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE);
    ::SetWindowPos(hint_.get(), HWND_TOPMOST, screenPos.x, screenPos.y, frame.right - frame.left,
                   frame.bottom - frame.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(hint_.get(), nullptr, TRUE);
}

void Win32Platform::HideHintWindow() {
    if (hint_) ::ShowWindow(hint_.get(), SW_HIDE);
}

}  // namespace wendrel::plat::win32
