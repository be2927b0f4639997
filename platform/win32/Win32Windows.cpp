// The Windows backend's windows: creation by kind, the window procedure that
// turns native messages into the layer's, show / hide, bounds, shape (a
// region from the layer's rectangles) and presenting the layer's pixels.
#include "platform/win32/Win32Platform.h"

#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace wendrel::plat::win32 {

namespace {

std::unique_ptr<Surface> MakeSurface(std::int32_t width, std::int32_t height) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down, as the layer's rows are
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;  // 0x00RRGGBB per pixel in memory order B, G, R, 0
    auto s = std::make_unique<Surface>();
    void* bits = nullptr;
    s->bitmap.reset(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!s->bitmap || !bits) return nullptr;
    s->dc.reset(::CreateCompatibleDC(nullptr));
    if (!s->dc) return nullptr;
    ::SelectObject(s->dc.get(), s->bitmap.get());
    s->bits = static_cast<std::uint32_t*>(bits);
    s->width = width;
    s->height = height;
    return s;
}

// One region from the layer's rectangles, in a single call.
UniqueRegion MakeRegion(const std::vector<Rect>& rects) {
    if (rects.empty()) return UniqueRegion(::CreateRectRgn(0, 0, 0, 0));
    std::vector<unsigned char> buffer(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    auto* header = reinterpret_cast<RGNDATAHEADER*>(buffer.data());
    header->dwSize = sizeof(RGNDATAHEADER);
    header->iType = RDH_RECTANGLES;
    header->nCount = static_cast<DWORD>(rects.size());
    header->nRgnSize = 0;
    RECT bound{rects[0].left, rects[0].top, rects[0].right, rects[0].bottom};
    auto* out = reinterpret_cast<RECT*>(buffer.data() + sizeof(RGNDATAHEADER));
    for (size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        out[i] = {r.left, r.top, r.right, r.bottom};
        bound.left = std::min<LONG>(bound.left, r.left);
        bound.top = std::min<LONG>(bound.top, r.top);
        bound.right = std::max<LONG>(bound.right, r.right);
        bound.bottom = std::max<LONG>(bound.bottom, r.bottom);
    }
    header->rcBound = bound;
    UniqueRegion region(
        ::ExtCreateRegion(nullptr, static_cast<DWORD>(buffer.size()), reinterpret_cast<const RGNDATA*>(header)));
    if (region) return region;
    // Some systems refuse large region data in one go; build it piecewise.
    region.reset(::CreateRectRgn(0, 0, 0, 0));
    for (const Rect& r : rects) {
        UniqueRegion piece(::CreateRectRgn(r.left, r.top, r.right, r.bottom));
        if (!region || !piece) return {};
        ::CombineRgn(region.get(), region.get(), piece.get(), RGN_OR);
    }
    return region;
}

}  // namespace

WindowRecord* Win32Platform::Find(HWND hwnd) {
    const auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
}

Handle Win32Platform::CreateNativeWindow(WindowKind kind, const std::string& title, Rect bounds, const FormStyle& style,
                                         Handle owner) {
    DWORD ws = WS_POPUP | WS_CLIPSIBLINGS;
    DWORD ex = 0;
    HWND ownerHwnd = nullptr;
    switch (kind) {
    case WindowKind::Application:
        // Never drawn (it has no size); while shown it is what the
        // taskbar lists, with the program's title and icon.
        ws |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        break;
    case WindowKind::Utility:
        // Top-level, not message-only: a message-only window would miss
        // the shell's "TaskbarCreated" broadcast.
        ex |= WS_EX_TOOLWINDOW;
        break;
    case WindowKind::Form:
        // Owned by the application window, so it never gets a taskbar
        // button of its own.
        ownerHwnd = ToHwnd(owner);
        ws |= WS_CLIPCHILDREN;
        if (style.topmost) ex |= WS_EX_TOPMOST;
        if (style.layered) ex |= WS_EX_LAYERED;
        break;
    }
    HWND hwnd = ::CreateWindowExW(ex, kWindowClass, Widen(title).c_str(), ws, bounds.left, bounds.top,
                                  bounds.right - bounds.left, bounds.bottom - bounds.top, ownerHwnd, nullptr,
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return 0;
    auto rec = std::make_unique<WindowRecord>();
    rec->kind = kind;
    rec->hwnd.reset(hwnd);
    windows_[hwnd] = std::move(rec);
    // A layered window stays invisible until its attributes are set.
    if (kind == WindowKind::Form && style.layered) ::SetLayeredWindowAttributes(hwnd, 0, style.opacity, LWA_ALPHA);
    return ToHandle(hwnd);
}

void Win32Platform::DestroyNativeWindow(Handle window) {
    // WM_NCDESTROY drops the record (and those of owned windows).
    if (Find(ToHwnd(window))) ::DestroyWindow(ToHwnd(window));
}

void Win32Platform::ShowNativeWindow(Handle window, ShowCommand command) {
    WindowRecord* rec = Find(ToHwnd(window));
    if (!rec) return;
    int cmd = SW_HIDE;
    switch (command) {
    case ShowCommand::Hide: cmd = SW_HIDE; break;
    case ShowCommand::Normal: cmd = SW_SHOWNORMAL; break;
    case ShowCommand::NoActivate: cmd = SW_SHOWNOACTIVATE; break;
    }
    ::ShowWindow(ToHwnd(window), cmd);
    if (command == ShowCommand::Hide) ReleaseWheel(ToHwnd(window));
}

bool Win32Platform::IsNativeWindowVisible(Handle window) { return ::IsWindowVisible(ToHwnd(window)) != FALSE; }

void Win32Platform::SetNativeWindowBounds(Handle window, Rect bounds) {
    // Off-screen and partly-above-the-screen positions are meant: no clamping.
    ::SetWindowPos(ToHwnd(window), nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Win32Platform::SetNativeWindowTitle(Handle window, const std::string& title) {
    ::SetWindowTextW(ToHwnd(window), Widen(title).c_str());
}

bool Win32Platform::SetNativeWindowShape(Handle window, const Shape* shape, bool redraw) {
    const HWND hwnd = ToHwnd(window);
    if (!shape) return ::SetWindowRgn(hwnd, nullptr, redraw) != 0;
    UniqueRegion region = MakeRegion(shape->rects);
    if (!region) return false;
    if (::SetWindowRgn(hwnd, region.get(), redraw) == 0) return false;  // still ours: freed here
    region.release();                                                   // the window owns it now
    return true;
}

void Win32Platform::Present(Handle window, const PixelView& view, Rect changed) {
    const HWND hwnd = ToHwnd(window);
    WindowRecord* rec = Find(hwnd);
    if (!rec || !view.pixels || view.width <= 0 || view.height <= 0) return;
    bool whole = false;
    if (!rec->surface || rec->surface->width != view.width || rec->surface->height != view.height) {
        rec->surface = MakeSurface(view.width, view.height);
        if (!rec->surface) return;
        whole = true;
    }
    ::GdiFlush();  // GDI may still be reading the section
    std::memcpy(rec->surface->bits, view.pixels,
                static_cast<size_t>(view.width) * static_cast<size_t>(view.height) * sizeof(std::uint32_t));
    RECT area{0, 0, view.width, view.height};
    if (!whole) {
        area.left = std::clamp<LONG>(changed.left, 0, view.width);
        area.top = std::clamp<LONG>(changed.top, 0, view.height);
        area.right = std::clamp<LONG>(changed.right, area.left, view.width);
        area.bottom = std::clamp<LONG>(changed.bottom, area.top, view.height);
    }
    if (area.right <= area.left || area.bottom <= area.top) return;
    // The layer's repaints are synchronous: the pixels are on screen when
    // this returns, not at some later WM_PAINT.
    ::InvalidateRect(hwnd, &area, FALSE);
    ::UpdateWindow(hwnd);
}

void Win32Platform::Paint(WindowRecord& rec) {
    const HWND hwnd = rec.hwnd.get();
    bool ask = false;
    {
        PaintScope ps(hwnd);
        const RECT& a = ps.area();
        if (rec.surface && ps.dc())
            ::BitBlt(ps.dc(), a.left, a.top, a.right - a.left, a.bottom - a.top, rec.surface->dc.get(), a.left, a.top,
                     SRCCOPY);
        else
            ask = rec.kind == WindowKind::Form;
    }
    // Nothing presented yet: the layer presents, and Present repaints.
    if (ask) Deliver(hwnd, kMsgPaint, 0, 0);
}

LRESULT Win32Platform::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* rec = Find(hwnd);
    if (!rec) return ::DefWindowProcW(hwnd, message, wParam, lParam);  // still being created

    if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        // The shell (re)started: every icon is gone.  The layer adds its
        // own again when told, once per window that had one.
        for (const auto& [key, entry] : trays_)
            if (key.first == hwnd) {
                ::PostMessageW(hwnd, kMsgTrayRestarted, 0, 0);
                break;
            }
        return 0;
    }

    switch (message) {
    case WM_ACTIVATE:
        Deliver(hwnd, kMsgActivate, LOWORD(wParam) != WA_INACTIVE ? 1 : 0, 0);
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_CLOSE:
        // The layer decides; left to DefWindowProc the window would be
        // destroyed at once.
        Deliver(hwnd, kMsgClose, 0, 0);
        return 0;
    case WM_PAINT: Paint(*rec); return 0;
    case WM_ERASEBKGND:
        if (rec->kind == WindowKind::Form) return 1;  // every pixel comes from the surface
        break;
    case WM_MOUSEMOVE:
        if (rec->kind == WindowKind::Form && !rec->trackingLeave) {
            TRACKMOUSEEVENT tme{};
            tme.cbSize = sizeof tme;
            tme.dwFlags = TME_LEAVE;
            tme.hwndTrack = hwnd;
            rec->trackingLeave = ::TrackMouseEvent(&tme) != FALSE;
        }
        Deliver(hwnd, message, wParam, lParam);
        return 0;
    case WM_MOUSELEAVE:
        rec->trackingLeave = false;
        Deliver(hwnd, message, wParam, lParam);
        return 0;
    case WM_DPICHANGED:
        if (rec->kind != WindowKind::Form) {
            // The window that owns the tray icon: the taskbar's DPI changed
            // with it, and so did the size it draws the icon at.
            ReloadTrayIcons(hwnd, LOWORD(wParam));
            break;
        }
        // The level window was dragged or its monitor's scale changed.  The
        // system suggests bounds that keep it where the user sees it, at the
        // new DPI; the window takes them before the layer is told, so the
        // layer redraws for a window that already has its new place.
        if (const auto* suggested = reinterpret_cast<const RECT*>(lParam))
            ::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                           suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        Deliver(hwnd, kMsgDpiChanged, LOWORD(wParam), 0);
        return 0;
    case kMsgVolumeChanged:
        // The default endpoint may be another one now: the level watch
        // moves to it before the layer reads the level.
        if (volume_) volume_->Follow();
        Deliver(hwnd, message, wParam, lParam);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_HOTKEY:
    case WM_TIMER:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK: Deliver(hwnd, message, wParam, lParam); return 0;
    case WM_NCDESTROY: {
        const LRESULT r = ::DefWindowProcW(hwnd, message, wParam, lParam);
        ReleaseWheel(hwnd);
        if (volume_ && volume_->Watcher() == hwnd) volume_->Watch(nullptr);
        for (auto it = timerProcs_.begin(); it != timerProcs_.end();)
            it = it->first.first == hwnd ? timerProcs_.erase(it) : std::next(it);
        for (auto it = trays_.begin(); it != trays_.end();) {
            if (it->first.first == hwnd) {
                NOTIFYICONDATAW nid{};
                nid.cbSize = sizeof nid;
                nid.hWnd = hwnd;
                nid.uID = it->first.second;
                ::Shell_NotifyIconW(NIM_DELETE, &nid);
                it = trays_.erase(it);
            } else {
                ++it;
            }
        }
        rec->hwnd.release();  // the system has destroyed it
        windows_.erase(hwnd);
        return r;
    }
    default:
        // The program's own messages (tray callback, tray restarted and
        // whatever the layer posts) all live in the WM_USER / WM_APP range.
        if (message >= WM_USER && message < 0xC000) {
            Deliver(hwnd, message, wParam, lParam);
            return 0;
        }
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace wendrel::plat::win32
