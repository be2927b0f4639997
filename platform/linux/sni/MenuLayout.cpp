// The rules of the menu's layout and properties.
#include "platform/linux/sni/MenuLayout.h"

#include "platform/linux/sni/TextRules.h"

#include <algorithm>

namespace wendrel::plat::sni {

namespace {

// Null for the root, a negative id or one past the end: with three entries, id 3 gives menu[2] and
// id 4 gives null. The pointer goes into the vector, so it holds only while the menu is unchanged.
const MenuEntry* EntryOf(const std::vector<MenuEntry>& menu, std::int32_t id) {
    return id >= 1 && static_cast<std::size_t>(id) <= menu.size() ? &menu[static_cast<std::size_t>(id - 1)] : nullptr;
}

}  // namespace

bool KnownMenuId(const std::vector<MenuEntry>& menu, std::int32_t id) {
    // Unlike EntryOf this takes 0, so the root is known even when the menu is empty.
    return id >= 0 && static_cast<std::size_t>(id) <= menu.size();
}

std::vector<MenuProperty> MenuItemProperties(const std::vector<MenuEntry>& menu, std::int32_t id) {
    if (id == 0) return {{"children-display", std::string("submenu")}};
    const MenuEntry* e = EntryOf(menu, id);
    if (!e) return {};
    if (e->IsSeparator()) return {{"type", std::string("separator")}, {"visible", true}};
    return {{"label", MenuLabel(e->caption)}, {"enabled", true}, {"visible", true}};
}

bool MenuPropertyWanted(const std::vector<std::string>& names, const std::string& name) {
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

std::vector<std::int32_t> MenuChildIds(const std::vector<MenuEntry>& menu, std::int32_t id, std::int32_t depth) {
    std::vector<std::int32_t> ids;
    // Entries have no children, so depths -1, 1 and 5 give the same list. An unknown id gives an
    // empty one, as an entry does; KnownMenuId tells them apart.
    if (id == 0 && depth != 0)
        for (std::size_t i = 0; i < menu.size(); ++i) ids.push_back(static_cast<std::int32_t>(i + 1));
    return ids;
}

std::uint32_t MenuClickCommand(const std::vector<MenuEntry>& menu, std::int32_t id) {
    const MenuEntry* e = EntryOf(menu, id);
    return e && !e->IsSeparator() ? e->command : 0;
}

}  // namespace wendrel::plat::sni
