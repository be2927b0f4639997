// Hot keys as portal shortcuts (see Shortcuts.h).
#include "platform/linux/portal/Shortcuts.h"

#include "platform/Platform.h"

namespace wendrel::plat::portal {

namespace {

// An empty name stands for a key that NameOf does not know.
struct KeyName {
    std::string name;
    bool keypad = false;
};

KeyName NameOf(std::uint32_t key) {
    if (key == kVkAdd) return {"KP_Add", true};
    if (key == kVkSubtract) return {"KP_Subtract", true};
    if (key >= '0' && key <= '9') return {std::string(1, static_cast<char>(key))};
    // The trigger takes letters in lower case: 'M' (77) gives "m".
    if (key >= 'A' && key <= 'Z') return {std::string(1, static_cast<char>(key - 'A' + 'a'))};
    return {};
}

}  // namespace

// The two volume keys get fixed ids whatever hotKeyId is. Any other key's id is built from it, 3
// giving "hot-key-3", so renumbering a hot key changes the id a desktop knows it by.
PortalShortcut ShortcutFor(std::int32_t hotKeyId, std::uint32_t modifiers, std::uint32_t key) {
    PortalShortcut s;
    if (key == kVkAdd) {
        s.id = "volume-up";
        s.description = "Volume up";
    } else if (key == kVkSubtract) {
        s.id = "volume-down";
        s.description = "Volume down";
    } else {
        s.id = "hot-key-" + std::to_string(hotKeyId);
        s.description = "Hot key " + std::to_string(hotKeyId);
    }
    const KeyName name = NameOf(key);
    // Leaving before the modifiers are added keeps the trigger empty, not a bare "CTRL+".
    if (name.name.empty()) return s;
    // The modifier bits are RegisterHotKey's: Alt 1, Control 2, Shift 4,
    // the Windows key 8.
    if (modifiers & 0x2) s.trigger += "CTRL+";
    if (modifiers & 0x1) s.trigger += "ALT+";
    if (modifiers & 0x4) s.trigger += "SHIFT+";
    if (modifiers & 0x8) s.trigger += "LOGO+";
    // Alt (1) with kVkAdd gives "ALT+NUM+KP_Add"; Control and Shift (6) with 'M' give
    // "CTRL+SHIFT+m".
    if (name.keypad) s.trigger += "NUM+";
    s.trigger += name.name;
    return s;
}

}  // namespace wendrel::plat::portal
