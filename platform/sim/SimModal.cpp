// The simulated native modal loops: the popup menu and the message box, each
// dispatching queued messages itself until the script answers it; and the
// shell's open, which the help command hands its file to.
#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/sim/SimPlatform.h"

namespace wendrel::sim {

// ------------------------------------------------------------ modal loops

std::uint32_t SimPlatform::TrackMenu(Handle owner, const std::vector<plat::MenuEntry>& entries, Point at) {
    if (const std::uint32_t chosen = std::exchange(hostMenuChoice_, 0); chosen != 0) {
        // Chosen already in the host's menu: answered at once, nothing shown.
        Log("host menu choice");
        return std::any_of(entries.begin(), entries.end(),
                           [&](const plat::MenuEntry& e) { return e.command == chosen; })
                   ? chosen
                   : 0;
    }
    const std::size_t index = menus_.size();
    menus_.push_back({entries, at, owner, std::nullopt});
    openMenus_.push_back(index);
    Log("menu open");
    ModalLoop([&] { return menus_[index].result.has_value(); });
    openMenus_.pop_back();
    const std::uint32_t result = menus_[index].result.value_or(0);
    menus_[index].result = result;
    Log("menu closed");
    return result;
}

int SimPlatform::ShowMessageBox(Handle owner, const std::string& text, const std::string& caption,
                                std::uint32_t flags) {
    const std::size_t index = boxes_.size();
    boxes_.push_back({owner, text, caption, flags, false});
    openBoxes_.push_back(index);
    Log("message box open");
    ModalLoop([&] { return boxes_[index].closed; });
    openBoxes_.pop_back();
    boxes_[index].closed = true;
    Log("message box closed");
    return 1;  // IDOK
}

bool SimPlatform::ShellOpen(Handle, const std::string& verb, const std::string& file) {
    shellOpens.emplace_back(verb, file);
    Log("shell " + verb + " " + file);
    return !refuseShellOpen;
}

// ----------------------------------------------------- answers from the script

bool SimPlatform::ChooseMenuItem(const std::string& caption) {
    if (openMenus_.empty()) return false;
    SimMenu& m = menus_[openMenus_.back()];
    for (const auto& e : m.entries)
        if (e.command != 0 && e.caption == caption) {
            m.result = e.command;
            WakeModalLoop();
            return true;
        }
    return false;
}

bool SimPlatform::DismissMenu() {
    if (openMenus_.empty()) return false;
    menus_[openMenus_.back()].result = 0;
    WakeModalLoop();
    return true;
}

bool SimPlatform::CloseMessageBox() {
    if (openBoxes_.empty()) return false;
    boxes_[openBoxes_.back()].closed = true;
    WakeModalLoop();
    return true;
}

int SimPlatform::OpenMenus() const { return static_cast<int>(openMenus_.size()); }
int SimPlatform::OpenMessageBoxes() const { return static_cast<int>(openBoxes_.size()); }

}  // namespace wendrel::sim
