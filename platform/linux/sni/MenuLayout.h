// The tray menu as dbusmenu shows it, as rules that need no bus: which ids
// exist, which properties each item has and with what values, which items a
// layout nests, and what a click chooses.  StatusMenu puts them on the bus.
//
// Id 0 is the root (a submenu, no label); entry i of the menu is id i + 1.
#pragma once

#include "platform/Platform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace wendrel::plat::sni {

bool KnownMenuId(const std::vector<MenuEntry>& menu, std::int32_t id);

// One property of a menu item: a string or a boolean.
struct MenuProperty {
    std::string name;
    std::variant<std::string, bool> value;
    bool operator==(const MenuProperty&) const = default;
};

// The properties of an item, in the order they are sent: the root has only
// children-display "submenu"; a separator its type "separator" and visible;
// an entry its label (MenuLabel), enabled and visible.  None for an unknown
// id.
std::vector<MenuProperty> MenuItemProperties(const std::vector<MenuEntry>& menu, std::int32_t id);

// Whether a host that asks for names (empty: every one) wants the property.
bool MenuPropertyWanted(const std::vector<std::string>& names, const std::string& name);

// The items a layout of id, depth levels deep (-1: all), carries under id:
// every entry under the root unless depth is 0; nothing under an entry.
std::vector<std::int32_t> MenuChildIds(const std::vector<MenuEntry>& menu, std::int32_t id, std::int32_t depth);

// The command a click on id chooses: the entry's own; 0 (nothing) for the
// root, a separator or an unknown id.
std::uint32_t MenuClickCommand(const std::vector<MenuEntry>& menu, std::int32_t id);

}  // namespace wendrel::plat::sni
