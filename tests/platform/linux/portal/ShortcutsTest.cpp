// Hot keys as portal shortcuts: ids that stay, descriptions, and triggers
// in the freedesktop format, keypad keys with NUM.
#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "platform/linux/portal/Shortcuts.h"

namespace wendrel::plat::portal {
namespace {

TEST(ShortcutsTest, EachHotKeyBecomesAShortcutWithATriggerInTheFreedesktopFormat) {
    const struct {
        std::int32_t id;
        std::uint32_t modifiers, key;
        const char* shortcutId;
        const char* description;
        const char* trigger;
    } cases[] = {
        {1, kModAlt, kVkAdd, "volume-up", "Volume up", "ALT+NUM+KP_Add"},
        {0, kModAlt, kVkSubtract, "volume-down", "Volume down", "ALT+NUM+KP_Subtract"},
        {0, 0x2 | 0x4 | 0x8, kVkSubtract, "volume-down", "Volume down", "CTRL+SHIFT+LOGO+NUM+KP_Subtract"},
        {7, kModAlt | 0x2, 'Q', "hot-key-7", "Hot key 7", "CTRL+ALT+q"},
        {8, 0, '5', "hot-key-8", "Hot key 8", "5"},
        {9, kModAlt, 0x70 /* F1: no name we know */, "hot-key-9", "Hot key 9", ""},
    };
    for (const auto& c : cases) {
        const PortalShortcut s = ShortcutFor(c.id, c.modifiers, c.key);
        EXPECT_EQ(s.id, c.shortcutId);
        EXPECT_EQ(s.description, c.description);
        EXPECT_EQ(s.trigger, c.trigger) << c.shortcutId;
    }
}

}  // namespace
}  // namespace wendrel::plat::portal
