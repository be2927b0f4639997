// A desktop portal and a session bus for the portal client's tests, with
// no bus at all: what the client sends is kept, numbered as a connection
// would number it, and the test answers it (or not, or late) with messages
// made by libdbus itself, from the bus or from whoever owns the portal.
// The client's clock is the test's.
#pragma once

#include <dbus/dbus.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/portal/GlobalShortcuts.h"
#include "tests/platform/linux/sni/BusMessages.h"

namespace wendrel::plat::portal::test {

using sni::test::Args;
using sni::test::Message;

constexpr const char* kOurName = ":1.7";
constexpr const char* kPortalOwner = ":1.3";
constexpr const char* kRequests = "/org/freedesktop/portal/desktop/request/1_7/";
constexpr const char* kOurSession = "/org/freedesktop/portal/desktop/session/1_7/wendrel";

inline Args UInt32(std::uint32_t v) {
    return [v](DBusMessageIter& it) { dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &v); };
}
inline Args Path(std::string path) {
    return [path](DBusMessageIter& it) {
        const char* p = path.c_str();
        dbus_message_iter_append_basic(&it, DBUS_TYPE_OBJECT_PATH, &p);
    };
}
inline Args VariantUInt32(std::uint32_t v) {
    return [v](DBusMessageIter& it) {
        DBusMessageIter var;
        dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, "u", &var);
        dbus_message_iter_append_basic(&var, DBUS_TYPE_UINT32, &v);
        dbus_message_iter_close_container(&it, &var);
    };
}
inline Args NoOptions() {
    return [](DBusMessageIter& it) {
        DBusMessageIter a;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &a);
        dbus_message_iter_close_container(&it, &a);
    };
}

// A Response's results: the session handle (as the 1.16 frontend sends
// it, a string; "" for none) and, unless listed is false, the ids of the
// shortcuts bound.
struct Results {
    std::string session;
    bool listed = false;
    std::vector<std::string> shortcuts;
};
inline Args ResponseArgs(std::uint32_t code, Results r) {
    return [code, r](DBusMessageIter& it) {
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &code);
        DBusMessageIter dict, entry, var, array, st, props;
        dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "{sv}", &dict);
        if (!r.session.empty()) {
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            const char* key = "session_handle";
            const char* value = r.session.c_str();
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &var);
            dbus_message_iter_append_basic(&var, DBUS_TYPE_STRING, &value);
            dbus_message_iter_close_container(&entry, &var);
            dbus_message_iter_close_container(&dict, &entry);
        }
        if (r.listed) {
            dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
            const char* key = "shortcuts";
            dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
            dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a(sa{sv})", &var);
            dbus_message_iter_open_container(&var, DBUS_TYPE_ARRAY, "(sa{sv})", &array);
            for (const std::string& id : r.shortcuts) {
                dbus_message_iter_open_container(&array, DBUS_TYPE_STRUCT, nullptr, &st);
                const char* p = id.c_str();
                dbus_message_iter_append_basic(&st, DBUS_TYPE_STRING, &p);
                dbus_message_iter_open_container(&st, DBUS_TYPE_ARRAY, "{sv}", &props);
                dbus_message_iter_close_container(&st, &props);
                dbus_message_iter_close_container(&array, &st);
            }
            dbus_message_iter_close_container(&var, &array);
            dbus_message_iter_close_container(&entry, &var);
            dbus_message_iter_close_container(&dict, &entry);
        }
        dbus_message_iter_close_container(&it, &dict);
    };
}
// Activated and Deactivated: (session, shortcut id, timestamp, options).
inline Args ShortcutArgs(std::string session, std::string id) {
    return [session, id](DBusMessageIter& it) {
        Path(session)(it);
        const char* p = id.c_str();
        dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &p);
        const dbus_uint64_t t = 1234;
        dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT64, &t);
        NoOptions()(it);
    };
}

// One shortcut of a CreateSession's or BindShortcuts' list, as sent.
struct SentShortcut {
    std::string id, description, trigger;
    bool operator==(const SentShortcut&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const SentShortcut& s) {
    return os << "{" << s.id << ", " << s.description << ", " << s.trigger << "}";
}

// What the client sent, kept, and the bus and portal that answer it.
class FakePortal final : public BusLink {
public:
    std::uint32_t Send(DBusMessage* m) override {
        dbus_message_set_serial(m, ++serial_);
        sent_.emplace_back(m);
        log.push_back(Describe(m));
        return serial_;
    }
    std::string UniqueName() const override { return kOurName; }

    std::vector<std::string> log;  // "Member" of each call sent, or what else happened, in order

    // The calls sent with that member, oldest first.
    std::vector<DBusMessage*> Calls(const char* member) const {
        std::vector<DBusMessage*> out;
        for (const Message& m : sent_)
            if (dbus_message_get_member(m.get()) && std::string(dbus_message_get_member(m.get())) == member)
                out.push_back(m.get());
        return out;
    }
    DBusMessage* Last(const char* member) const {
        const auto calls = Calls(member);
        return calls.empty() ? nullptr : calls.back();
    }
    int Count(const char* member) const { return static_cast<int>(Calls(member).size()); }

    // Replies to the newest call of that member: from the bus for its own
    // calls, else from the portal's owner.
    Message Reply(const char* member, const Args& args, const char* from = nullptr) const {
        DBusMessage* call = Last(member);
        EXPECT_NE(call, nullptr) << "no " << member << " was sent";
        Message r(dbus_message_new_method_return(call));
        Stamp(r.get(), call, from);
        DBusMessageIter it;
        dbus_message_iter_init_append(r.get(), &it);
        args(it);
        return r;
    }
    Message Error(const char* member, const char* name, const char* from = nullptr) const {
        DBusMessage* call = Last(member);
        EXPECT_NE(call, nullptr) << "no " << member << " was sent";
        Message r(dbus_message_new_error(call, name, "refused"));
        Stamp(r.get(), call, from);
        return r;
    }
    // A signal as someone sent it.
    static Message Signal(const std::string& path, const char* interface, const char* member, const Args& args,
                          const char* from = kPortalOwner) {
        Message s(dbus_message_new_signal(path.c_str(), interface, member));
        dbus_message_set_sender(s.get(), from);
        DBusMessageIter it;
        dbus_message_iter_init_append(s.get(), &it);
        args(it);
        return s;
    }
    static Message OwnerChanged(const char* oldOwner, const char* newOwner) {
        return Signal(DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameOwnerChanged",
                      sni::test::Strings({kPortalName, oldOwner, newOwner}), DBUS_SERVICE_DBUS);
    }
    // The Response of the newest request: its handle as the client
    // foretold it (the last handle_token it sent).
    Message Response(std::uint32_t code, Results r, const char* from = kPortalOwner) const {
        return Signal(kRequests + lastToken_, kRequestInterface, "Response", ResponseArgs(code, std::move(r)), from);
    }

    // The handle of the newest request, as the client foretold it.
    std::string RequestHandle() const { return kRequests + lastToken_; }

    // A call's options (its a{sv} argument) as key -> string value, and the
    // shortcuts in its a(sa{sv}) argument or "shortcuts" option.
    static std::string Option(DBusMessage* call, const char* key);
    static std::vector<SentShortcut> ShortcutsOf(DBusMessage* call);

private:
    void Stamp(DBusMessage* r, DBusMessage* call, const char* from) const {
        const bool busOwn =
            dbus_message_get_destination(call) && std::string(dbus_message_get_destination(call)) == DBUS_SERVICE_DBUS;
        dbus_message_set_sender(r, from ? from : busOwn ? DBUS_SERVICE_DBUS : kPortalOwner);
    }
    std::string Describe(DBusMessage* m) {
        const std::string member = dbus_message_get_member(m) ? dbus_message_get_member(m) : "?";
        if (const std::string token = Option(m, "handle_token"); !token.empty()) lastToken_ = token;
        if (member == "Close") return "Close " + std::string(dbus_message_get_path(m));
        return member;
    }

    std::uint32_t serial_ = 0;
    std::vector<Message> sent_;
    std::string lastToken_;
};

namespace detail {

inline std::string StringIn(DBusMessageIter& v) {
    if (dbus_message_iter_get_arg_type(&v) != DBUS_TYPE_STRING) return "";
    const char* p = nullptr;
    dbus_message_iter_get_basic(&v, &p);
    return p ? p : "";
}

// Calls found(key, variant) for each entry of the a{sv} at it.
template <typename Found>
void EachEntry(DBusMessageIter& it, Found found) {
    DBusMessageIter dict;
    dbus_message_iter_recurse(&it, &dict);
    while (dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry, var;
        dbus_message_iter_recurse(&dict, &entry);
        const std::string key = StringIn(entry);
        dbus_message_iter_next(&entry);
        dbus_message_iter_recurse(&entry, &var);
        found(key, var);
        dbus_message_iter_next(&dict);
    }
}

// Each (id, {sv}) of an a(sa{sv}) at it.
inline std::vector<SentShortcut> ShortcutList(DBusMessageIter& array) {
    std::vector<SentShortcut> out;
    DBusMessageIter st;
    dbus_message_iter_recurse(&array, &st);
    while (dbus_message_iter_get_arg_type(&st) == DBUS_TYPE_STRUCT) {
        DBusMessageIter fields;
        dbus_message_iter_recurse(&st, &fields);
        SentShortcut s;
        s.id = StringIn(fields);
        dbus_message_iter_next(&fields);
        EachEntry(fields, [&](const std::string& key, DBusMessageIter& var) {
            if (key == "description") s.description = StringIn(var);
            if (key == "preferred_trigger") s.trigger = StringIn(var);
        });
        out.push_back(s);
        dbus_message_iter_next(&st);
    }
    return out;
}

// Calls found(key, variant) for each entry of every a{sv} argument.
template <typename Found>
void EachOption(DBusMessage* call, Found found) {
    DBusMessageIter it;
    if (!dbus_message_iter_init(call, &it)) return;
    do {
        if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY &&
            dbus_message_iter_get_element_type(&it) == DBUS_TYPE_DICT_ENTRY)
            EachEntry(it, found);
    } while (dbus_message_iter_next(&it));
}

}  // namespace detail

inline std::string FakePortal::Option(DBusMessage* call, const char* key) {
    std::string out;
    detail::EachOption(call, [&](const std::string& k, DBusMessageIter& v) {
        if (k == key) out = detail::StringIn(v);
    });
    return out;
}

inline std::vector<SentShortcut> FakePortal::ShortcutsOf(DBusMessage* call) {
    std::vector<SentShortcut> out;
    detail::EachOption(call, [&](const std::string& k, DBusMessageIter& v) {
        if (k == "shortcuts") out = detail::ShortcutList(v);
    });
    DBusMessageIter it;
    if (dbus_message_iter_init(call, &it)) do {
            if (dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY &&
                dbus_message_iter_get_element_type(&it) == DBUS_TYPE_STRUCT)
                out = detail::ShortcutList(it);
        } while (dbus_message_iter_next(&it));
    return out;
}

}  // namespace wendrel::plat::portal::test
