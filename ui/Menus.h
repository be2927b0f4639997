// Pop-up menus, kept as data that the platform shows natively.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

#include "ui/Classes.h"
#include "ui/Types.h"

namespace wendrel::ui {

class TMenuItem : public TComponent {
public:
    using TComponent::TComponent;
    std::string Caption;  // "-" makes a separator
    TNotifyEvent OnClick;
    void Click() {
        if (OnClick) OnClick(this);
    }
};

class TPopupMenu : public TComponent {
public:
    using TComponent::TComponent;
    std::vector<TMenuItem*> Items;
    // Shows the menu with its left edge at the screen point and tracks it
    // modally; returns once it has closed, after the chosen item's OnClick.
    void Popup(std::int32_t x, std::int32_t y);
    // The items as the platform takes them: command i + 1 for item i, 0 for
    // a separator.
    std::vector<plat::MenuEntry> Entries() const;
};

}  // namespace wendrel::ui
