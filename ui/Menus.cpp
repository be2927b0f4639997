/*
 * Turns a menu's items into platform entries and clicks the item whose command the platform
 * reports back.
 */
#include "ui/Menus.h"

#include "ui/Forms.h"

namespace wendrel::ui {

std::vector<plat::MenuEntry> TPopupMenu::Entries() const {
    std::vector<plat::MenuEntry> entries;
    for (std::size_t i = 0; i < Items.size(); ++i) {
        const bool separator = Items[i]->Caption == "-";
        entries.push_back({separator ? 0u : static_cast<std::uint32_t>(i + 1), Items[i]->Caption});
    }
    return entries;
}

void TPopupMenu::Popup(std::int32_t x, std::int32_t y) {
    const std::uint32_t chosen = Application->Platform().TrackMenu(Application->Handle(), Entries(), {x, y});
    // Separators count too, so command 3 is always Items[2]; zero or a number past the end clicks
    // nothing.
    if (chosen >= 1 && chosen <= Items.size()) Items[chosen - 1]->Click();
}

}  // namespace wendrel::ui
