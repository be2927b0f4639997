// The tray menu as a dbusmenu host sees it, from the rules alone: ids,
// each item's properties, what a layout nests and what a click chooses.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/linux/sni/MenuLayout.h"

namespace wendrel::plat::sni {
namespace {

// The tray menu as the program gives it (ui/Menus.cpp): a separator has
// command 0; one made only by its "-" caption counts as one too.
const std::vector<MenuEntry> kMenu{{1, "About"}, {2, "Help_me"}, {0, "-"}, {3, "Exit"}, {9, "-"}};

TEST(MenuLayout, IdsAreTheRootAndOnePerEntry) {
    EXPECT_TRUE(KnownMenuId(kMenu, 0));
    EXPECT_TRUE(KnownMenuId(kMenu, 1));
    EXPECT_TRUE(KnownMenuId(kMenu, 5));
    EXPECT_FALSE(KnownMenuId(kMenu, 6));
    EXPECT_FALSE(KnownMenuId(kMenu, -1));
    EXPECT_FALSE(KnownMenuId(kMenu, INT_MIN));
    EXPECT_FALSE(KnownMenuId(kMenu, INT_MAX));
    EXPECT_TRUE(KnownMenuId({}, 0));  // an empty menu still has its root
    EXPECT_FALSE(KnownMenuId({}, 1));
}

TEST(MenuLayout, EachKindOfItemHasItsOwnProperties) {
    using P = std::vector<MenuProperty>;
    const std::string submenu = "submenu", separator = "separator";
    struct Case {
        std::int32_t id;
        P properties;
    } cases[] = {
        {0, P{{"children-display", submenu}}},
        {1, P{{"label", std::string("About")}, {"enabled", true}, {"visible", true}}},
        {2, P{{"label", std::string("Help__me")}, {"enabled", true}, {"visible", true}}},
        // A separator has no label and cannot be enabled: only its type and visible.
        {3, P{{"type", separator}, {"visible", true}}},
        {5, P{{"type", separator}, {"visible", true}}},
        {6, P{}},
        {-1, P{}},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuItemProperties(kMenu, c.id), c.properties) << c.id;
}

TEST(MenuLayout, AHostAsksForSomePropertiesOrForAll) {
    EXPECT_TRUE(MenuPropertyWanted({}, "label"));
    EXPECT_TRUE(MenuPropertyWanted({"type", "label"}, "label"));
    EXPECT_FALSE(MenuPropertyWanted({"type", "label"}, "visible"));
}

TEST(MenuLayout, OnlyTheRootHasChildrenAndOnlyWhileDepthLasts) {
    using Ids = std::vector<std::int32_t>;
    EXPECT_EQ(MenuChildIds(kMenu, 0, -1), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(MenuChildIds(kMenu, 0, 1), (Ids{1, 2, 3, 4, 5}));
    EXPECT_EQ(MenuChildIds(kMenu, 0, 0), Ids{});
    EXPECT_EQ(MenuChildIds(kMenu, 1, -1), Ids{});
    EXPECT_EQ(MenuChildIds({}, 0, -1), Ids{});
}

TEST(MenuLayout, AClickChoosesAnEntrysCommandAndNothingElse) {
    EXPECT_EQ(MenuClickCommand(kMenu, 1), 1u);
    EXPECT_EQ(MenuClickCommand(kMenu, 4), 3u);
    EXPECT_EQ(MenuClickCommand(kMenu, 0), 0u);  // the root
    EXPECT_EQ(MenuClickCommand(kMenu, 3), 0u);  // a separator
    EXPECT_EQ(MenuClickCommand(kMenu, 5), 0u);  // a separator by its caption, whatever its command
    EXPECT_EQ(MenuClickCommand(kMenu, 6), 0u);
    EXPECT_EQ(MenuClickCommand(kMenu, -4), 0u);
}

}  // namespace
}  // namespace wendrel::plat::sni
