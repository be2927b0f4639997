// The simulated tray: the icons the program puts there, the raw
// notifications a user's pointer makes on them, a status-notifier host's
// calls, and a tray host that restarts without them.
#include <string>

#include "platform/sim/SimPlatform.h"

namespace wendrel::sim {

// ------------------------------------------------------------ the icons

bool SimPlatform::TrayAdd(Handle window, std::uint32_t id, const plat::IconImage& icon, const std::string& tip) {
    // Window and id together are an icon's key. Adding a pair that is already there changes and
    // logs nothing, so an existing icon is altered only through TrayModify or TraySetTip.
    for (const auto& i : trayIcons_)
        if (i.window == window && i.id == id) return false;
    trayIcons_.push_back({window, id, tip, icon, {tip, "", ""}});
    Log("tray+");
    return true;
}

bool SimPlatform::TrayModify(Handle window, std::uint32_t id, const plat::IconImage& icon, const std::string& tip) {
    for (auto& i : trayIcons_)
        if (i.window == window && i.id == id) {
            i.icon = icon;
            i.tip = tip;
            // An unchanged line keeps the other two tip fields that TraySetTip may have filled in;
            // a new line replaces the whole tip and empties them.
            if (i.hostTip.line != tip) i.hostTip = {tip, "", ""};
            ++i.pictureChanges;
            return true;
        }
    return false;
}

bool SimPlatform::TraySetTip(Handle window, std::uint32_t id, const plat::TrayTip& tip) {
    for (auto& i : trayIcons_)
        if (i.window == window && i.id == id) {
            i.tip = tip.line;
            i.hostTip = tip;
            ++i.tipChanges;
            return true;
        }
    return false;
}

bool SimPlatform::TrayRemove(Handle window, std::uint32_t id) {
    const auto n = std::erase_if(trayIcons_, [&](const SimTrayIcon& i) { return i.window == window && i.id == id; });
    if (n != 0) Log("tray-");
    return n != 0;
}

// There is one menu for the whole tray: window and id are ignored, and the last call wins.
// HostMenu looks its captions up here.
void SimPlatform::TraySetMenu(Handle, std::uint32_t, const std::vector<plat::MenuEntry>& entries) {
    trayMenu_ = entries;
}

// ------------------------------------------- the pointer and a host's calls

void SimPlatform::TrayNotify(std::uint32_t mouseMessage) {
    if (trayIcons_.empty()) return;
    // The pointer and the host calls all act on the icon that was added first.
    const SimTrayIcon& icon = trayIcons_.front();
    Post(icon.window, plat::kMsgTrayIcon, icon.id, static_cast<std::intptr_t>(mouseMessage));
}

void SimPlatform::HostActivate(Point at) {
    if (trayIcons_.empty()) return;
    const SimTrayIcon& icon = trayIcons_.front();
    PostAt(icon.window, plat::kMsgTrayIcon, icon.id, plat::kTrayHostActivate, at);
}

void SimPlatform::HostMenu(Point at, const std::string& chosen) {
    if (trayIcons_.empty()) return;
    // Cleared first, so a caption that matches nothing leaves 0 and not the previous choice.
    // Entries with command 0 cannot be chosen, and of two equal captions the later one wins.
    hostMenuChoice_ = 0;
    for (const auto& e : trayMenu_)
        if (e.command != 0 && e.caption == chosen) hostMenuChoice_ = e.command;
    const SimTrayIcon& icon = trayIcons_.front();
    PostAt(icon.window, plat::kMsgTrayIcon, icon.id, plat::kTrayHostMenu, at);
}

void SimPlatform::HostScroll(std::int32_t delta, Point at) {
    if (trayIcons_.empty()) return;
    const SimTrayIcon& icon = trayIcons_.front();
    // The wheel delta has no parameter of its own, so it travels packed together with the icon id.
    PostAt(icon.window, plat::kMsgTrayIcon, plat::PackWheel(delta, icon.id), plat::kTrayHostScroll, at);
}

void SimPlatform::HostSecondaryActivate(Point at) {
    if (trayIcons_.empty()) return;
    const SimTrayIcon& icon = trayIcons_.front();
    PostAt(icon.window, plat::kMsgTrayIcon, icon.id, plat::kTrayHostSecondary, at);
}

void SimPlatform::HoverTray(Point p) {
    // TrayNotify carries no position, so the pointer itself is put at p first.
    MovePointer(p);
    TrayNotify(plat::kMsgMouseMove);
}

void SimPlatform::RestartTrayHost() {
    // The icons vanish without a "tray-" entry. Until the program adds them again, TrayModify and
    // TraySetTip return false.
    trayIcons_.clear();
    Log("tray host restarted");
    for (const auto& [h, w] : windows_)
        if (w.kind != plat::WindowKind::Form) Post(h, plat::kMsgTrayRestarted, 0, 0);
}

}  // namespace wendrel::sim
