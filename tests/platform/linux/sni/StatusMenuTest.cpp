// dbusmenu's calls as a host makes them, answered with no bus: the layout
// it reads, the clicks that reach the program, and the ids it may not use.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/sni/StatusMenu.h"
#include "tests/platform/linux/sni/BusMessages.h"

namespace wendrel::plat::sni::test {
namespace {

// Builds D-Bus method calls by hand, passes them to StatusMenu::Answer and unpacks the replies
// with libdbus iterators, so the menu is tested with no connection. The fixture gives the menu
// this list, a callback that records chosen commands and a clock the tests move by hand. A host
// names entries by position, from 1, with 0 for the root, while the program sees the command
// numbers written here. So Exit has id 4 but command 3, and the separator has id 3 and no command
// to choose.
const std::vector<MenuEntry> kMenu{{1, "About"}, {2, "Help"}, {0, "-"}, {3, "Exit"}};

// One item of a layout as a host reads it; booleans as "true"/"false".
struct LayoutItem {
    // Neither the root nor an entry has id -1, so an item left unread fails the id checks instead
    // of passing for the root.
    std::int32_t id = -1;
    std::map<std::string, std::string> properties;
    std::vector<LayoutItem> children;
};

// Expects dictIt on an a{sv} array and leaves it there, since recursing moves only the inner
// iterator. The values must be strings or booleans, as whatever is not a string is read as a
// dbus_bool_t.
std::map<std::string, std::string> ReadProperties(DBusMessageIter* dictIt) {
    std::map<std::string, std::string> out;
    DBusMessageIter dict;
    dbus_message_iter_recurse(dictIt, &dict);
    for (; dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&dict)) {
        DBusMessageIter entry, value;
        dbus_message_iter_recurse(&dict, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &value);
        if (dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_STRING) {
            const char* s = nullptr;
            dbus_message_iter_get_basic(&value, &s);
            // Copied into a std::string, because libdbus hands out a pointer into the message,
            // which is gone once the reply is freed.
            out[key] = s;
        } else {
            dbus_bool_t b = FALSE;
            dbus_message_iter_get_basic(&value, &b);
            out[key] = b ? "true" : "false";
        }
    }
    return out;
}

// Reads one (ia{sv}av) struct, whose fields must be taken in that order, and calls itself for each
// child. An entry with an empty child array ends the recursion.
LayoutItem ReadLayout(DBusMessageIter* structIt) {
    LayoutItem item;
    DBusMessageIter fields, children;
    dbus_message_iter_recurse(structIt, &fields);
    dbus_message_iter_get_basic(&fields, &item.id);
    dbus_message_iter_next(&fields);
    item.properties = ReadProperties(&fields);
    dbus_message_iter_next(&fields);
    dbus_message_iter_recurse(&fields, &children);
    for (; dbus_message_iter_get_arg_type(&children) == DBUS_TYPE_VARIANT; dbus_message_iter_next(&children)) {
        DBusMessageIter child;
        // Each child is wrapped in a variant; this step takes it off, so that the recursive call
        // starts on a struct as the outer one did.
        dbus_message_iter_recurse(&children, &child);
        item.children.push_back(ReadLayout(&child));
    }
    return item;
}

// One event as Event and EventGroup carry it: id, name, data (""), time.
void AppendEvent(DBusMessageIter& it, std::int32_t id, const char* name) {
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &id);
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &name);
    DBusMessageIter data;
    const char* empty = "";
    // The variant must be closed before the time is appended to the outer iterator, or the message
    // would be malformed.
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "s", &data);
    dbus_message_iter_append_basic(&data, DBUS_TYPE_STRING, &empty);
    dbus_message_iter_close_container(&it, &data);
    const dbus_uint32_t time = 0;
    dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &time);
}

// The returned function runs after this one has ended, so id and name are captured by value. Only
// the pointer to the name is copied, which is why callers pass string literals.
Args Event(std::int32_t id, const char* name) {
    return [id, name](DBusMessageIter& it) { AppendEvent(it, id, name); };
}

Args Clicks(std::vector<std::int32_t> ids) {
    return [ids](DBusMessageIter& it) {
        DBusMessageIter array;
        // The element signature is given up front, so even an empty list of ids makes a properly
        // typed array. The structs inside pass nullptr, as theirs follows from what is appended.
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(isvu)", &array);
        for (std::int32_t id : ids) {
            DBusMessageIter event;
            dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &event);
            AppendEvent(event, id, "clicked");
            dbus_message_iter_close_container(&array, &event);
        }
        dbus_message_iter_close_container(&it, &array);
    };
}

// The caller's iterator stays on the array, so a reply with two arrays is read by calling this,
// stepping on once, and calling it again.
std::vector<std::int32_t> ReadInt32Array(DBusMessageIter* arrayIt) {
    std::vector<std::int32_t> out;
    DBusMessageIter a;
    dbus_message_iter_recurse(arrayIt, &a);
    for (; dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_INT32; dbus_message_iter_next(&a)) {
        dbus_int32_t v = 0;
        dbus_message_iter_get_basic(&a, &v);
        out.push_back(v);
    }
    return out;
}

class StatusMenuTest : public BusMessageTest {
protected:
    void SetUp() override {
        BusMessageTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // the next line would use what it failed to set up.
        if (HasFatalFailure()) return;
        // The clock callback reads now_ at each call, so a test lets time pass just by assigning
        // to it.
        menu_ = std::make_unique<StatusMenu>(
            *d_, [this](std::uint32_t command) { chosen_.push_back(command); }, [this] { return now_; });
        menu_->Set(kMenu);
    }
    // The request lives until the end of the full expression, long enough for Answer to read it;
    // the returned Message owns the reply.
    Message Call(const char* member, const Args& args) {
        return Message(menu_->Answer(MethodCall(StatusMenu::kPath, StatusMenu::kInterface, member, args).get()));
    }
    // Depth -1 asks for the whole tree and an empty list of names for every property. With no
    // readable reply the result is a default item with id -1, as a function that returns a value
    // cannot use ASSERT.
    LayoutItem Layout(std::int32_t parent, std::int32_t depth, std::vector<std::string> names,
                      std::uint32_t* revision = nullptr) {
        const Message reply = Call("GetLayout", Then(Int32s({parent, depth}), StringArray(std::move(names))));
        EXPECT_EQ(Signature(reply.get()), "u(ia{sv}av)");
        DBusMessageIter it;
        if (!reply || !dbus_message_iter_init(reply.get(), &it)) return {};
        if (revision) dbus_message_iter_get_basic(&it, revision);
        dbus_message_iter_next(&it);
        return ReadLayout(&it);
    }

    std::unique_ptr<StatusMenu> menu_;
    // Command numbers, not item ids, in the order they were chosen.
    std::vector<std::uint32_t> chosen_;
    std::uint64_t now_ = 1000;  // the menu's clock, in ms
};

TEST_F(StatusMenuTest, TheHostReadsTheEntriesAsTheRootsChildren) {
    std::uint32_t revision = 0;
    const LayoutItem root = Layout(0, -1, {}, &revision);
    EXPECT_EQ(revision, 2u);  // the first entries are a new revision already
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties, (std::map<std::string, std::string>{{"children-display", "submenu"}}));
    ASSERT_EQ(root.children.size(), 4u);
    std::vector<std::string> seen;
    for (const LayoutItem& c : root.children) {
        EXPECT_TRUE(c.children.empty());
        // A separator has no label, so its type stands in: the third child reads "3 separator".
        seen.push_back(std::to_string(c.id) + " " +
                       (c.properties.count("label") ? c.properties.at("label") : c.properties.at("type")));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1 About", "2 Help", "3 separator", "4 Exit"}));
    EXPECT_EQ(root.children[2].properties,
              (std::map<std::string, std::string>{{"type", "separator"}, {"visible", "true"}}));

    // Only the properties asked for; no children at depth 0, none under an entry.
    const LayoutItem types = Layout(0, -1, {"type"});
    ASSERT_EQ(types.children.size(), 4u);
    // About has no type property, so the filter leaves it empty, yet the item itself stays in the
    // layout.
    EXPECT_TRUE(types.children[0].properties.empty());
    EXPECT_EQ(types.children[2].properties.size(), 1u);
    EXPECT_TRUE(Layout(0, 0, {}).children.empty());
    const LayoutItem exit = Layout(4, -1, {});
    EXPECT_EQ(exit.id, 4);
    EXPECT_EQ(exit.properties.at("label"), "Exit");
    EXPECT_TRUE(exit.children.empty());

    EXPECT_EQ(ErrorName(Call("GetLayout", Then(Int32s({77, -1}), StringArray({}))).get()), DBUS_ERROR_INVALID_ARGS);
}

TEST_F(StatusMenuTest, AClickOnAnEntryChoosesItsCommandAndNothingElseChoosesAnything) {
    EXPECT_EQ(ErrorName(Call("Event", Event(4, "clicked")).get()), "");
    // Id 4 is the fourth entry, Exit, whose command is 3.
    EXPECT_EQ(chosen_, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(ErrorName(Call("Event", Event(3, "clicked")).get()), "");  // the separator
    EXPECT_EQ(ErrorName(Call("Event", Event(0, "clicked")).get()), "");  // the root
    EXPECT_EQ(ErrorName(Call("Event", Event(1, "hovered")).get()), "");
    // Unlike the separator and the root, which are known ids and answered without an error, these
    // ids are in no layout.
    EXPECT_EQ(ErrorName(Call("Event", Event(9999, "clicked")).get()), DBUS_ERROR_INVALID_ARGS);
    EXPECT_EQ(ErrorName(Call("Event", Event(-5, "clicked")).get()), DBUS_ERROR_INVALID_ARGS);
    EXPECT_EQ(chosen_, (std::vector<std::uint32_t>{3}));

    // A group names the ids it does not know, and only its first click counts.
    now_ += StatusMenu::kMinChoiceGapMs;
    // The clock has moved a full gap past the click on Exit, so a choice is possible again. The
    // unknown 4242 does not use it up: id 1 is chosen, and id 2, at the same millisecond, is
    // dropped.
    const Message group = Call("EventGroup", Clicks({4242, 1, 2}));
    DBusMessageIter it;
    ASSERT_TRUE(group && dbus_message_iter_init(group.get(), &it));
    EXPECT_EQ(ReadInt32Array(&it), (std::vector<std::int32_t>{4242}));
    EXPECT_EQ(chosen_, (std::vector<std::uint32_t>{3, 1}));
}

TEST_F(StatusMenuTest, ClicksCloserThanAUserCanChooseMakeOneChoice) {
    // A peer's flood of clicks, plain and grouped, within the gap: one choice.
    for (int i = 0; i < 100; ++i) {
        // The first click, at 1000, is taken. The last pair comes at 1000 + 99 * 2 = 1198, so the
        // test relies on a gap of more than 198 ms.
        Call("Event", Event(2, "clicked"));
        Call("EventGroup", Clicks({1}));
        now_ += 2;
    }
    EXPECT_EQ(chosen_, (std::vector<std::uint32_t>{2}));
    // A choice that came too soon does not push the next one back.
    now_ = 1000 + StatusMenu::kMinChoiceGapMs;
    // Exactly one gap after the accepted click is enough. Were the gap counted from the last
    // refused click, at 1198, this one would be refused too.
    Call("Event", Event(4, "clicked"));
    EXPECT_EQ(chosen_, (std::vector<std::uint32_t>{2, 3}));
}

TEST_F(StatusMenuTest, PropertiesAreThoseTheRulesGiveAndUnknownOnesAreRefused) {
    const Message label = Call("GetProperty", Then(Int32s({1}), Strings({"label"})));
    DBusMessageIter it, v;
    ASSERT_TRUE(label && dbus_message_iter_init(label.get(), &it));
    dbus_message_iter_recurse(&it, &v);
    const char* text = nullptr;
    dbus_message_iter_get_basic(&v, &text);
    EXPECT_STREQ(text, "About");
    // Three ways to fail: a known item without that property, an unknown item, and a property the
    // entry does not have.
    EXPECT_EQ(ErrorName(Call("GetProperty", Then(Int32s({3}), Strings({"label"}))).get()), DBUS_ERROR_INVALID_ARGS);
    EXPECT_EQ(ErrorName(Call("GetProperty", Then(Int32s({77}), Strings({"label"}))).get()), DBUS_ERROR_INVALID_ARGS);
    EXPECT_EQ(ErrorName(Call("GetProperty", Then(Int32s({1}), Strings({"icon-data"}))).get()), DBUS_ERROR_INVALID_ARGS);

    // No ids asks for every item; unknown ids are left out.
    auto groupIds = [&](std::vector<std::int32_t> ids) {
        const Message reply = Call("GetGroupProperties", Then(Int32Array(std::move(ids)), StringArray({})));
        std::vector<std::int32_t> out;
        DBusMessageIter top, items;
        if (!reply || !dbus_message_iter_init(reply.get(), &top)) return out;
        dbus_message_iter_recurse(&top, &items);
        for (; dbus_message_iter_get_arg_type(&items) == DBUS_TYPE_STRUCT; dbus_message_iter_next(&items)) {
            DBusMessageIter fields;
            dbus_message_iter_recurse(&items, &fields);
            dbus_int32_t id = -1;
            // The id is the first field of each struct; the properties after it are not needed
            // here.
            dbus_message_iter_get_basic(&fields, &id);
            out.push_back(id);
        }
        return out;
    };
    EXPECT_EQ(groupIds({}), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // The answer keeps the order asked for, 4 before 1, with 99 dropped.
    EXPECT_EQ(groupIds({4, 99, 1}), (std::vector<std::int32_t>{4, 1}));

    EXPECT_EQ(Signature(Call("AboutToShow", Int32s({1})).get()), "b");
    EXPECT_EQ(ErrorName(Call("AboutToShow", Int32s({31337})).get()), DBUS_ERROR_INVALID_ARGS);
    const Message group = Call("AboutToShowGroup", Int32Array({1, 99}));
    ASSERT_TRUE(group && dbus_message_iter_init(group.get(), &it));
    EXPECT_TRUE(ReadInt32Array(&it).empty());  // no update needed
    // Steps from the ids that need an update to the ids that were not known.
    dbus_message_iter_next(&it);
    EXPECT_EQ(ReadInt32Array(&it), (std::vector<std::int32_t>{99}));
}

// Setting equal entries returns false and keeps revision 2, so the changed caption makes it 3; had
// the first Set counted, it would be 4.
TEST_F(StatusMenuTest, OnlyChangedEntriesMakeANewRevisionForLayoutUpdated) {
    EXPECT_FALSE(menu_->Set(kMenu));
    std::vector<MenuEntry> changed = kMenu;
    changed[0].caption = "About Wendrel";
    EXPECT_TRUE(menu_->Set(changed));
    const Message signal(menu_->LayoutUpdated());
    dbus_uint32_t revision = 0;
    dbus_int32_t parent = -1;
    ASSERT_TRUE(dbus_message_get_args(signal.get(), nullptr, DBUS_TYPE_UINT32, &revision, DBUS_TYPE_INT32, &parent,
                                      DBUS_TYPE_INVALID));
    EXPECT_EQ(revision, 3u);
    // Parent 0 is the root, telling the host to read the whole layout again.
    EXPECT_EQ(parent, 0);
    EXPECT_EQ(Layout(0, -1, {"label"}).children[0].properties.at("label"), "About Wendrel");
}

}  // namespace
}  // namespace wendrel::plat::sni::test
