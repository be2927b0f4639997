// The simulated user's input: the pointer, the wheel, hot keys and the
// window system's request to close; and the hot keys the program holds.
#include <algorithm>
#include <string>

#include "platform/sim/SimPlatform.h"

namespace wendrel::sim {

// ------------------------------------------------------------- user input

Handle SimPlatform::WindowUnderPointer() const {
    // Windows of other kinds are passed over, even if they cover the pointer.
    for (const auto& [h, w] : windows_)
        if (w.kind == plat::WindowKind::Form && WindowCovers(h, cursor_)) return h;
    return 0;
}

void SimPlatform::MovePointer(Point p) {
    // Set before anything else, because the search below and the position stamped on each posted
    // message both read it.
    cursor_ = p;
    const Handle under = WindowUnderPointer();
    // The leave message is queued ahead of the move for the new window. Moving within one window
    // posts no leave.
    if (pointerWindow_ != 0 && pointerWindow_ != under) Post(pointerWindow_, plat::kMsgMouseLeave, 0, 0);
    pointerWindow_ = under;
    if (under != 0) {
        const Rect& b = windows_.at(under).bounds;
        // The position is relative to the window's corner: with bounds starting at (100, 50), a
        // pointer at (130, 70) is sent as (30, 20). Of the modifiers only Shift and Control are
        // passed on.
        Post(under, plat::kMsgMouseMove, modifierKeys_ & (plat::kKeyShift | plat::kKeyControl),
             plat::PackPoint(p.x - b.left, p.y - b.top));
    }
}

void SimPlatform::Wheel(std::int32_t delta) {
    // The wheel follows the focus, not the pointer, and its position stays in screen coordinates,
    // unlike that of a move.
    const auto it = windows_.find(focus_);
    if (it == windows_.end() || !it->second.visible) return;  // the wheel goes to some other program
    Post(focus_, plat::kMsgMouseWheel, plat::PackWheel(delta), plat::PackPoint(cursor_.x, cursor_.y));
}

// The modifiers must match exactly; a combination nobody here holds posts nothing.
void SimPlatform::PressHotKey(std::uint32_t modifiers, std::uint32_t key) {
    for (const HotKey& k : hotKeys_)
        if (k.modifiers == modifiers && k.key == key) {
            Post(k.window, plat::kMsgHotKey, static_cast<std::uintptr_t>(k.id), 0);
            return;
        }
}

void SimPlatform::RequestClose(Handle window) { Post(window, plat::kMsgClose, 0, 0); }

// --------------------------------------------------------------- hot keys

bool SimPlatform::GrabHotKey(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
    // Refused if another program or any of our windows holds the combination, or if this window
    // already uses the id. Two windows may use the same id for different keys.
    const bool taken = hotKeysHeldElsewhere.count({modifiers, key}) != 0 ||
                       std::any_of(hotKeys_.begin(), hotKeys_.end(), [&](const HotKey& k) {
                           return (k.modifiers == modifiers && k.key == key) || (k.window == window && k.id == id);
                       });
    Log("hotkey+ " + std::to_string(id) + (taken ? " refused" : ""));
    if (taken) return false;
    hotKeys_.push_back({window, id, modifiers, key});
    return true;
}

bool SimPlatform::ReleaseHotKey(Handle window, std::int32_t id) {
    // Grabbing refuses a repeated id within a window, so at most one entry matches. The release is
    // logged even when none does, and the result is then false.
    const auto n = std::erase_if(hotKeys_, [&](const HotKey& k) { return k.window == window && k.id == id; });
    Log("hotkey- " + std::to_string(id));
    return n != 0;
}

std::map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> SimPlatform::HotKeysOf(Handle h) const {
    std::map<std::int32_t, std::pair<std::uint32_t, std::uint32_t>> m;
    for (const HotKey& k : hotKeys_)
        if (k.window == h) m[k.id] = {k.modifiers, k.key};
    return m;
}

}  // namespace wendrel::sim
