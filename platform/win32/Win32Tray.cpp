// The notification-area icon: Shell_NotifyIcon with a callback message.
//
// The callback message is kMsgTrayIcon and the icon id goes in uID, so the
// shell's notifications (wParam = id, lParam = mouse message) already have
// the layer's shape.  An entry is kept even when the shell refuses it (no
// taskbar yet): when "TaskbarCreated" arrives the window that owns it is told,
// and the layer adds its icon again.
#include "platform/win32/Win32Platform.h"

#include "platform/win32/Win32Text.h"
#include "platform/win32/Win32TrayIcon.h"

#include <algorithm>
#include <vector>

namespace wendrel::plat::win32 {

namespace {

// Always from the layer's pixels, drawn for the size: the executable's one
// icon group is the application's (MAINICON), and the tray picture it
// carries is a bitmap, not an icon to load.
UniqueIcon MakeIcon(const IconImage& image, std::int32_t size) {
    if (UniqueIcon icon = IconFromPixels(PictureAtSize(image, size))) return icon;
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

}  // namespace

// The taskbar draws small icons at its own DPI; the hidden window that owns
// the icon is on the same (primary) monitor, so its DPI is the taskbar's.
std::int32_t Win32Platform::TrayIconSizeFor(HWND window) const {
    return TrayIconSize(dpi_.SmallIconWidth(dpi_.ForWindow(window)));
}

TrayEntry Win32Platform::MakeEntry(Handle window, std::uint32_t id, const IconImage& icon,
                                   const std::string& tip) const {
    TrayEntry entry;
    entry.window = ToHwnd(window);
    entry.id = id;
    entry.image = icon;
    entry.size = TrayIconSizeFor(entry.window);
    entry.icon = MakeIcon(icon, entry.size);
    entry.tip = Widen(tip);
    return entry;
}

void Win32Platform::ReloadTrayIcons(HWND window, UINT dpi) {
    const std::int32_t size = TrayIconSize(dpi_.SmallIconWidth(dpi));
    for (auto& [key, entry] : trays_) {
        if (key.first != window) continue;
        if (size == entry.size) continue;
        UniqueIcon icon = MakeIcon(entry.image, size);
        NOTIFYICONDATAW nid = Describe(entry);
        nid.uFlags = NIF_ICON;
        nid.hIcon = icon.get();
        // The shell may be away and refuse: the entry still takes the new
        // size, and the layer adds a fresh icon when the shell comes back.
        ::Shell_NotifyIconW(NIM_MODIFY, &nid);
        entry.icon = std::move(icon);
        entry.size = size;
    }
}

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
    // The shell may be away and refuse: the entry still takes the picture,
    // so that a change of DPI meanwhile draws the one the layer shows.
    it->second = std::move(entry);
    return ok;
}

// NIF_TIP alone: the shell keeps the icon it has, and no icon is made.
bool Win32Platform::TraySetTip(Handle window, std::uint32_t id, const TrayTip& tip) {
    const auto it = trays_.find({ToHwnd(window), id});
    if (it == trays_.end()) return false;
    it->second.tip = Widen(tip.line);
    NOTIFYICONDATAW nid = Describe(it->second);
    nid.uFlags = NIF_TIP;
    // The shell may be away and refuse: the entry keeps the tip for the icon
    // added when it comes back.
    return ::Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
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
