// dbusmenu's methods and properties, one function each, over the rules of
// MenuLayout.h.  An id we do not have is refused with InvalidArgs, except
// in the group calls, which answer for the ids they know and name the rest.
#include "platform/linux/sni/StatusMenu.h"

#include "platform/linux/sni/MenuLayout.h"

#include <algorithm>

namespace wendrel::plat::sni {

namespace {

// Answers a tray host's D-Bus calls about one menu. The two tables tie each method and property
// name to a member function, which reads its arguments in signature order, checks ids against
// entries_ and writes the reply. Set replaces the entries and raises revision_, the number that
// GetLayout and LayoutUpdated both report, so a caller should send the signal whenever Set returns
// true. Clicks arrive through Event or EventGroup and meet in Chosen, which drops those that
// follow too closely and passes the rest to choose_. The names and types in this XML have to agree
// with the tables.
constexpr const char* kMenuXml =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"com.canonical.dbusmenu\">"
    "<property name=\"Version\" type=\"u\" access=\"read\"/>"
    "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
    "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
    "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
    "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
    "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
    "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
    "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
    "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
    "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
    "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"s\" name=\"name\" direction=\"in\"/><arg type=\"v\" name=\"value\" direction=\"out\"/></method>"
    "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"s\" name=\"eventId\" direction=\"in\"/><arg type=\"v\" name=\"data\" direction=\"in\"/>"
    "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
    "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
    "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
    "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
    "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
    "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
    "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
    "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
    "<signal name=\"ItemsPropertiesUpdated\"><arg type=\"a(ia{sv})\"/><arg type=\"a(ias)\"/></signal>"
    "<signal name=\"LayoutUpdated\"><arg type=\"u\"/><arg type=\"i\"/></signal>"
    "<signal name=\"ItemActivationRequested\"><arg type=\"i\"/><arg type=\"u\"/></signal>"
    "</interface></node>\n";

// Each value goes out as a variant whose signature matches what it holds. The else branch relies
// on bool being the only other alternative: a third type in the variant would make std::get throw.
void WriteValue(DBusWriter& out, const std::variant<std::string, bool>& value) {
    if (const auto* s = std::get_if<std::string>(&value))
        out.Variant("s", [&](DBusWriter& v) { v.String(*s); });
    else
        out.Variant("b", [&](DBusWriter& v) { v.Bool(std::get<bool>(value)); });
}

}  // namespace

// The second column joins the types of the "in" arguments in kMenuXml: GetLayout's "iias" is
// parent id (i), depth (i) and property names (as). A change to one needs the same change in the
// XML and in the handler's reads.
const DBusObject::Method StatusMenu::kMethods[] = {
    {"GetLayout", "iias", DBusMethod<&StatusMenu::GetLayout>},
    {"GetGroupProperties", "aias", DBusMethod<&StatusMenu::GetGroupProperties>},
    {"GetProperty", "is", DBusMethod<&StatusMenu::GetProperty>},
    {"Event", "isvu", DBusMethod<&StatusMenu::Event>},
    {"EventGroup", "a(isvu)", DBusMethod<&StatusMenu::EventGroup>},
    {"AboutToShow", "i", DBusMethod<&StatusMenu::AboutToShow>},
    {"AboutToShowGroup", "ai", DBusMethod<&StatusMenu::AboutToShowGroup>},
};

// Each getter has to write exactly the type given beside its name, which kMenuXml repeats.
const DBusObject::Property StatusMenu::kProperties[] = {
    {"Version", "u", DBusGetter<&StatusMenu::Version>},
    {"TextDirection", "s", DBusGetter<&StatusMenu::TextDirection>},
    {"Status", "s", DBusGetter<&StatusMenu::Status>},
    {"IconThemePath", "as", DBusGetter<&StatusMenu::IconThemePath>},
};

// d_ is only a reference, so the library table must outlive the menu. object_ is the last member
// declared and so the last built: by the time it is handed this, the entries and the revision
// exist.
StatusMenu::StatusMenu(const DBusCalls& d, std::function<void(std::uint32_t)> choose,
                       std::function<std::uint64_t()> now)
    : d_(d),
      choose_(std::move(choose)),
      now_(std::move(now)),
      object_(d, kInterface, kMenuXml, kMethods, kProperties, this) {}

bool StatusMenu::Set(const std::vector<MenuEntry>& entries) {
    // The sizes are compared first because std::equal reads as many elements from entries_ as
    // entries has, and would run past the end of a shorter list.
    const bool same = entries.size() == entries_.size() &&
                      std::equal(entries.begin(), entries.end(), entries_.begin(), [](const auto& a, const auto& b) {
                          // The comparison goes position by position, so two entries that swap
                          // places count as a change.
                          return a.command == b.command && a.caption == b.caption;
                      });
    if (same) return false;
    entries_ = entries;
    // The count starts at 1: a first Set with entries makes it 2, while a first Set with an empty
    // list changes nothing and leaves it at 1.
    ++revision_;
    return true;
}

// The caller owns the message returned and has to unref it, since sending does not take over that
// reference.
DBusMessage* StatusMenu::LayoutUpdated() const {
    DBusMessage* m = d_.dbus_message_new_signal(kPath, kInterface, "LayoutUpdated");
    if (!m) return nullptr;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    DBusWriter out(d_, &it);
    out.UInt32(revision_);
    out.Int32(0);  // the whole menu, from the root
    return m;
}

// --- properties

void StatusMenu::Version(DBusWriter& out) const { out.UInt32(3); }
void StatusMenu::TextDirection(DBusWriter& out) const { out.String("ltr"); }
void StatusMenu::Status(DBusWriter& out) const { out.String("normal"); }
void StatusMenu::IconThemePath(DBusWriter& out) const {
    // An empty array still has to name its element type, or the value would not have the signature
    // "as".
    out.Array("s", [](DBusWriter&) {});
}

// --- methods

void StatusMenu::WriteProperties(DBusWriter& out, std::int32_t id, const std::vector<std::string>& names) const {
    // The array is opened even when no property passes the filter, because the struct around it
    // needs its a{sv} member, empty or not.
    out.Array("{sv}", [&](DBusWriter& dict) {
        for (const MenuProperty& p : MenuItemProperties(entries_, id))
            if (MenuPropertyWanted(names, p.name))
                dict.Entry(p.name.c_str(), [&](DBusWriter& e) { WriteValue(e, p.value); });
    });
}

// Writes one item as (ia{sv}av) and calls itself for each child. The children travel as variants
// because a D-Bus signature cannot contain itself. The recursion ends where MenuChildIds lists no
// child for the id and depth. A depth of 2 is handed down as 1, then 0; a negative one stays -1 at
// every level, so it never runs out by counting.
void StatusMenu::WriteLayout(DBusWriter& out, std::int32_t id, std::int32_t depth,
                             const std::vector<std::string>& names) const {
    out.Struct([&](DBusWriter& item) {
        item.Int32(id);
        WriteProperties(item, id, names);
        item.Array("v", [&](DBusWriter& children) {
            for (std::int32_t child : MenuChildIds(entries_, id, depth))
                children.Variant("(ia{sv}av)",
                                 [&](DBusWriter& v) { WriteLayout(v, child, depth < 0 ? -1 : depth - 1, names); });
        });
    });
}

void StatusMenu::GetLayout(DBusCall& call) {
    const std::int32_t parent = call.Args().Int32();
    const std::int32_t depth = call.Args().Int32();
    const std::vector<std::string> names = call.Args().Strings();
    // Refused before call.Return(), so a failed call never gets a half-written layout.
    if (!KnownMenuId(entries_, parent)) return call.Fail(DBUS_ERROR_INVALID_ARGS, "no such menu item");
    DBusWriter out = call.Return();
    out.UInt32(revision_);
    WriteLayout(out, parent, depth, names);
}

// Ids run from 0, the root, to the number of entries, hence the <= when filling the list: three
// entries give 0, 1, 2 and 3.
void StatusMenu::GetGroupProperties(DBusCall& call) {
    std::vector<std::int32_t> ids = call.Args().Int32s();
    const std::vector<std::string> names = call.Args().Strings();
    // No ids asks for every item.
    if (ids.empty())
        for (std::size_t i = 0; i <= entries_.size(); ++i) ids.push_back(static_cast<std::int32_t>(i));
    // Unknown ids are left out of the answer without an error, and an id asked for twice is
    // written twice.
    call.Return().Array("(ia{sv})", [&](DBusWriter& items) {
        for (std::int32_t id : ids)
            if (KnownMenuId(entries_, id))
                items.Struct([&](DBusWriter& item) {
                    item.Int32(id);
                    WriteProperties(item, id, names);
                });
    });
}

void StatusMenu::GetProperty(DBusCall& call) {
    const std::int32_t id = call.Args().Int32();
    const std::string name = call.Args().String();
    if (!KnownMenuId(entries_, id)) return call.Fail(DBUS_ERROR_INVALID_ARGS, "no such menu item");
    // Only what MenuItemProperties lists for this id can be found. A property it omits ends in the
    // error below, even if the name is a valid one for other items.
    for (const MenuProperty& p : MenuItemProperties(entries_, id))
        if (p.name == name) {
            DBusWriter out = call.Return();
            return WriteValue(out, p.value);
        }
    call.Fail(DBUS_ERROR_INVALID_ARGS, "no such property");
}

void StatusMenu::Event(DBusCall& call) {
    const std::int32_t id = call.Args().Int32();
    const std::string event = call.Args().String();
    if (!KnownMenuId(entries_, id)) return call.Fail(DBUS_ERROR_INVALID_ARGS, "no such menu item");
    // Other events on a known id are accepted and do nothing. The data and timestamp arguments are
    // not read.
    if (event == "clicked") Choose(id);
}

void StatusMenu::EventGroup(DBusCall& call) {
    std::vector<std::int32_t> unknown;
    // 0 stands for "nothing chosen yet", so a click whose command is 0 does not use up the choice:
    // clicks giving 0, 7 and 9 choose 7.
    std::uint32_t chosen = 0;
    call.Args().Structs([&](DBusReader& e) {
        const std::int32_t id = e.Int32();
        const std::string event = e.String();
        if (!KnownMenuId(entries_, id))
            unknown.push_back(id);
        else if (event == "clicked" && chosen == 0)
            chosen = MenuClickCommand(entries_, id);  // one choice a menu: the first click counts
    });
    // The reply is filled in before the callback runs, so nothing choose_ does, such as a new Set,
    // can affect it.
    call.Return().Array("i", [&](DBusWriter& errors) {
        for (std::int32_t id : unknown) errors.Int32(id);
    });
    if (chosen != 0) Chosen(chosen);
}

void StatusMenu::AboutToShow(DBusCall& call) {
    const std::int32_t id = call.Args().Int32();
    if (!KnownMenuId(entries_, id)) return call.Fail(DBUS_ERROR_INVALID_ARGS, "no such menu item");
    call.Return().Bool(false);  // the layout a host has is always the current one
}

void StatusMenu::AboutToShowGroup(DBusCall& call) {
    const std::vector<std::int32_t> ids = call.Args().Int32s();
    // One writer carries both arrays, in the order kMenuXml declares them: updatesNeeded, then
    // idErrors.
    DBusWriter out = call.Return();
    out.Array("i", [](DBusWriter&) {});  // no update needed
    out.Array("i", [&](DBusWriter& errors) {
        for (std::int32_t id : ids)
            if (!KnownMenuId(entries_, id)) errors.Int32(id);
    });
}

void StatusMenu::Choose(std::int32_t id) {
    // An id without a command stops here and so does not start the gap that Chosen measures.
    if (const std::uint32_t command = MenuClickCommand(entries_, id); command != 0) Chosen(command);
}

void StatusMenu::Chosen(std::uint32_t command) {
    const std::uint64_t now = now_();
    // The gap runs from the last accepted choice, not the last click: after one at 1000 ms, 1200
    // is dropped and 1250 acts. choseBefore_ lets the first choice through even when the clock
    // still reads less than the gap.
    if (choseBefore_ && now - lastChoice_ < kMinChoiceGapMs) return;
    // Recorded before the callback, so a click handled while choose_ is still running is measured
    // against this one.
    choseBefore_ = true;
    lastChoice_ = now;
    if (choose_) choose_(command);
}

}  // namespace wendrel::plat::sni
