// What one hot key becomes on the desktop portal: a shortcut with an id of
// its own, a description the desktop shows in its settings, and the trigger
// we would like, written in the freedesktop shortcut format.
//
// The id stays the same from run to run, so that a desktop that keeps the
// keys a user chose finds them again.  Keypad keys carry the NUM modifier:
// without it KDE's kglobalaccel takes ALT+KP_Add for Alt + the main
// keyboard's plus, which is Alt + Shift + =.
#pragma once

#include <cstdint>
#include <string>

namespace wendrel::plat::portal {

struct PortalShortcut {
    std::string id;
    std::string description;
    std::string trigger;  // empty where the key has no name we know
};

// modifiers and key as GrabHotKey takes them (kModAlt..., kVkAdd...).
PortalShortcut ShortcutFor(std::int32_t hotKeyId, std::uint32_t modifiers, std::uint32_t key);

}  // namespace wendrel::plat::portal
