// The notification-area icon: Shell_NotifyIcon with a callback message.
//
// The callback message is kMsgTrayIcon and the icon id goes in uID, so the
// shell's notifications (wParam = id, lParam = mouse message) already have
// the layer's shape.  An entry is kept even when the shell refuses it (no
// taskbar yet): when "TaskbarCreated" arrives the window that owns it is told,
// and the layer adds its icon again.
#include "platform/win32/Win32Platform.h"

#include "platform/win32/Win32Text.h"

#include <algorithm>
#include <vector>

namespace wendrel::plat::win32 {

namespace {

// An icon drawn from the layer's 0xAARRGGBB pixels.
UniqueIcon IconFromPixels(const IconImage& image) {
    const std::int32_t w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || image.argb.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return {};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    UniqueBitmap color(::CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color || !bits) return {};
    std::copy(image.argb.begin(), image.argb.end(), static_cast<std::uint32_t*>(bits));
    // The AND mask marks fully transparent pixels, for systems that ignore
    // the alpha channel.  Rows are padded to 16 bits.
    const size_t stride = static_cast<size_t>((w + 15) / 16 * 2);
    std::vector<unsigned char> maskBits(stride * static_cast<size_t>(h), 0);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            if ((image.argb[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] >> 24) == 0)
                maskBits[static_cast<size_t>(y) * stride + static_cast<size_t>(x / 8)] |=
                    static_cast<unsigned char>(0x80u >> (x % 8));
    UniqueBitmap mask(::CreateBitmap(w, h, 1, 1, maskBits.data()));
    if (!mask) return {};
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmMask = mask.get();
    ii.hbmColor = color.get();
    return UniqueIcon(::CreateIconIndirect(&ii));  // copies both bitmaps
}

UniqueIcon MakeIcon(const IconImage& image) {
    if (!image.resourceName.empty()) {
        UniqueIcon icon(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), Widen(image.resourceName).c_str(),
                                                        IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                                        ::GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
        if (icon) return icon;
    }
    if (UniqueIcon icon = IconFromPixels(image)) return icon;
    // Better the system's generic icon than no presence at all.
    return UniqueIcon(::CopyIcon(::LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION))));
}

NOTIFYICONDATAW Describe(const TrayEntry& entry) {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = entry.window;
    nid.uID = entry.id;
    nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    nid.uCallbackMessage = kMsgTrayIcon;
    nid.hIcon = entry.icon.get();
    const size_t n = std::min(entry.tip.size(), std::size(nid.szTip) - 1);
    std::copy_n(entry.tip.begin(), n, nid.szTip);
    nid.szTip[n] = L'\0';
    return nid;
}

TrayEntry MakeEntry(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    TrayEntry entry;
    entry.window = ToHwnd(window);
    entry.id = id;
    entry.icon = MakeIcon(icon);
    entry.tip = Widen(tip);
    return entry;
}

}  // namespace

bool Win32Platform::TrayAdd(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    TrayEntry entry = MakeEntry(window, id, icon, tip);
    NOTIFYICONDATAW nid = Describe(entry);
    bool ok = ::Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
    // Added again while the shell still has it: take the new picture and tip.
    if (!ok && trays_.count({entry.window, id})) ok = ::Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
    trays_[{entry.window, id}] = std::move(entry);  // the old icon goes only now the shell has the new one
    return ok;
}

bool Win32Platform::TrayModify(Handle window, std::uint32_t id, const IconImage& icon, const std::string& tip) {
    const auto it = trays_.find({ToHwnd(window), id});
    if (it == trays_.end()) return false;
    TrayEntry entry = MakeEntry(window, id, icon, tip);
    NOTIFYICONDATAW nid = Describe(entry);
    const bool ok = ::Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
    if (ok) it->second = std::move(entry);
    return ok;
}

bool Win32Platform::TrayRemove(Handle window, std::uint32_t id) {
    const auto it = trays_.find({ToHwnd(window), id});
    if (it == trays_.end()) return false;
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = it->second.window;
    nid.uID = it->second.id;
    const bool ok = ::Shell_NotifyIconW(NIM_DELETE, &nid) != FALSE;
    trays_.erase(it);
    return ok;
}

}  // namespace wendrel::plat::win32
