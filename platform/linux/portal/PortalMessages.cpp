// Building and reading the portal's messages (see PortalMessages.h).
#include "platform/linux/portal/PortalMessages.h"

#include "platform/linux/sni/DBusObject.h"

#include <cstring>

namespace wendrel::plat::portal {

using sni::DBusWriter;

namespace {

// Appends {"handle_token": token} and whatever more() writes to an a{sv}.
template <typename More>
void Options(DBusWriter& out, const std::string& handleToken, More more) {
    // The portal forms the Request's object path from the sender's name and this token, so the
    // path can be known before the reply comes. The extra entries are written while the array is
    // still open, since a closed one takes no more.
    out.Array("{sv}", [&](DBusWriter& dict) {
        dict.Entry("handle_token",
                   [&](DBusWriter& e) { e.Variant("s", [&](DBusWriter& v) { v.String(handleToken); }); });
        more(dict);
    });
}

// Writes one value of type a(sa{sv}), either as an argument of its own (BindShortcuts) or inside a
// variant (CreateSession). An empty list gives an empty array, which is still a valid value.
void Shortcuts(DBusWriter& out, const std::vector<PortalShortcut>& shortcuts) {
    out.Array("(sa{sv})", [&](DBusWriter& a) {
        for (const PortalShortcut& s : shortcuts)
            a.Struct([&](DBusWriter& st) {
                st.String(s.id);
                st.Array("{sv}", [&](DBusWriter& dict) {
                    dict.Entry("description",
                               [&](DBusWriter& e) { e.Variant("s", [&](DBusWriter& v) { v.String(s.description); }); });
                    // An empty trigger is left out altogether, so the portal sees a shortcut with
                    // no preferred key and not one whose key is an empty text.
                    if (!s.trigger.empty())
                        dict.Entry("preferred_trigger",
                                   [&](DBusWriter& e) { e.Variant("s", [&](DBusWriter& v) { v.String(s.trigger); }); });
                });
            });
    });
}

// Reads values in order, each only if it has the type asked for.
class In {
public:
    // With a message that has no arguments the iterator's type is DBUS_TYPE_INVALID, so each later
    // read fails without touching its output.
    In(const sni::DBusCalls& d, DBusMessage* m) : d_(d) { d_.dbus_message_iter_init(m, &it_); }
    In(const sni::DBusCalls& d, const DBusMessageIter& it) : d_(d), it_(it) {}

    int Type() { return d_.dbus_message_iter_get_arg_type(&it_); }
    bool String(std::string& out) {
        const int t = Type();
        // Strings and object paths are both taken, as a session handle may come as either. On a
        // mismatch the position and the output stay as they were, so the caller may try another
        // type.
        if (t != DBUS_TYPE_STRING && t != DBUS_TYPE_OBJECT_PATH) return false;
        const char* s = nullptr;
        d_.dbus_message_iter_get_basic(&it_, &s);
        // The text belongs to the message, so it is copied out while the message is still there.
        out = s ? s : "";
        d_.dbus_message_iter_next(&it_);
        return true;
    }
    bool UInt32(std::uint32_t& out) {
        if (Type() != DBUS_TYPE_UINT32) return false;
        dbus_uint32_t v = 0;
        d_.dbus_message_iter_get_basic(&it_, &v);
        out = v;
        d_.dbus_message_iter_next(&it_);
        return true;
    }
    // The container here (array, struct, variant, dict entry), to read on
    // its own; this one moves past it.
    std::optional<In> Enter(int type) {
        // At the end of a container the type is DBUS_TYPE_INVALID, so a loop over Enter ends
        // there; it also ends at the first element of another type.
        if (Type() != type) return std::nullopt;
        DBusMessageIter sub;
        // The sub-iterator has to be taken before moving on, since it opens the element the
        // iterator stands at. The two then move independently, and both need the message to stay
        // alive.
        d_.dbus_message_iter_recurse(&it_, &sub);
        d_.dbus_message_iter_next(&it_);
        return In(d_, sub);
    }
    void Skip() { d_.dbus_message_iter_next(&it_); }

private:
    const sni::DBusCalls& d_;
    DBusMessageIter it_{};
};

// The ids of an a(sa{sv}) of shortcuts.
void ShortcutIds(In& array, std::vector<std::string>& ids) {
    // Enter has already moved past the struct, so one that does not begin with a string is passed
    // over and the loop goes on. The properties after the id are not read.
    while (auto st = array.Enter(DBUS_TYPE_STRUCT)) {
        std::string id;
        if (st->String(id)) ids.push_back(id);
    }
}

bool IsCall(const sni::DBusCalls& d, DBusMessage* m, const char* signature) {
    // The whole signature has to match exactly. Neither the message's kind nor its member name is
    // looked at here.
    return d.dbus_message_has_signature(m, signature);
}

}  // namespace

DBusMessage* PortalMessages::Register(const char* appId) const {
    DBusMessage* m = d_.dbus_message_new_method_call(kPortalName, kPortalPath, kRegistryInterface, "Register");
    if (!m) return nullptr;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    DBusWriter out(d_, &it);
    out.String(appId);
    // The options are empty but must be there: the signature sent is sa{sv}.
    out.Array("{sv}", [](DBusWriter&) {});
    d_.dbus_message_set_no_reply(m, TRUE);
    return m;
}

// The answer to a property Get is a variant, here one holding a uint32, which ReadVariantUInt32
// unpacks.
DBusMessage* PortalMessages::GetVersion() const {
    DBusMessage* m = d_.dbus_message_new_method_call(kPortalName, kPortalPath, DBUS_INTERFACE_PROPERTIES, "Get");
    if (!m) return nullptr;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    DBusWriter out(d_, &it);
    out.String(kShortcutsInterface);
    out.String("version");
    return m;
}

// The two tokens name different objects: handleToken the Request for this one call, sessionToken
// the session that outlives it. The session's handle is not in the method's reply but in the
// Request's later Response, under session_handle.
DBusMessage* PortalMessages::CreateSession(const std::string& handleToken, const char* sessionToken,
                                           const std::vector<PortalShortcut>& shortcuts) const {
    DBusMessage* m = d_.dbus_message_new_method_call(kPortalName, kPortalPath, kShortcutsInterface, "CreateSession");
    if (!m) return nullptr;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    DBusWriter out(d_, &it);
    Options(out, handleToken, [&](DBusWriter& dict) {
        dict.Entry("session_handle_token",
                   [&](DBusWriter& e) { e.Variant("s", [&](DBusWriter& v) { v.String(sessionToken); }); });
        // KDE's backend before Plasma 6.1 binds what it finds here and
        // ignores BindShortcuts' list; frontends that know better drop it.
        dict.Entry("shortcuts",
                   [&](DBusWriter& e) { e.Variant("a(sa{sv})", [&](DBusWriter& v) { Shortcuts(v, shortcuts); }); });
    });
    return m;
}

DBusMessage* PortalMessages::BindShortcuts(const std::string& session, const std::vector<PortalShortcut>& shortcuts,
                                           const std::string& handleToken) const {
    DBusMessage* m = d_.dbus_message_new_method_call(kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts");
    if (!m) return nullptr;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    DBusWriter out(d_, &it);
    // The handle must be a well-formed object path, which an empty string is not. The arguments
    // then follow in the method's fixed order, o a(sa{sv}) s a{sv}.
    out.ObjectPath(session.c_str());
    Shortcuts(out, shortcuts);
    out.String("");  // no parent window: ours are X windows the portal cannot name
    Options(out, handleToken, [](DBusWriter&) {});
    return m;
}

DBusMessage* PortalMessages::CloseSession(const std::string& session) const {
    // The call goes to the session's own object, not to the portal's main path, so the handle
    // serves as the path.
    DBusMessage* m = d_.dbus_message_new_method_call(kPortalName, session.c_str(), kSessionInterface, "Close");
    if (m) d_.dbus_message_set_no_reply(m, TRUE);
    return m;
}

DBusMessage* PortalMessages::RequestName(const char* name) const {
    DBusMessage* m =
        d_.dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "RequestName");
    if (!m) return nullptr;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    DBusWriter out(d_, &it);
    out.String(name);
    // Without this flag a second copy would be queued and could become the owner later. With it
    // the bus answers at once: 1 means the name is ours, 3 that another connection holds it.
    // ReadUInt32 gets that number from the reply.
    out.UInt32(DBUS_NAME_FLAG_DO_NOT_QUEUE);
    return m;
}

DBusMessage* PortalMessages::AddMatch(const std::string& rule) const {
    DBusMessage* m =
        d_.dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "AddMatch");
    if (!m) return nullptr;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    DBusWriter(d_, &it).String(rule);
    // The bus handles one connection's messages in order, so a rule sent before a call is in place
    // before that call's signals can come, with no need to wait for a reply.
    d_.dbus_message_set_no_reply(m, TRUE);
    return m;
}

std::optional<PortalResponse> ReadResponse(const sni::DBusCalls& d, DBusMessage* m) {
    In in(d, m);
    PortalResponse r;
    // The code alone is indispensable: 0 is success, 1 a refusal by the user, 2 any other ending.
    // A message without the dictionary still gives a result, with the other fields at their
    // defaults.
    if (!in.UInt32(r.code)) return std::nullopt;
    auto dict = in.Enter(DBUS_TYPE_ARRAY);
    if (!dict) return r;
    while (auto entry = dict->Enter(DBUS_TYPE_DICT_ENTRY)) {
        std::string key;
        // The dictionary has already moved past this entry, so skipping a malformed one cannot
        // loop forever or lose those after it.
        if (!entry->String(key)) continue;
        auto value = entry->Enter(DBUS_TYPE_VARIANT);
        if (!value) continue;
        if (key == "session_handle") {
            value->String(r.sessionHandle);
        } else if (key == "shortcuts") {
            if (auto array = value->Enter(DBUS_TYPE_ARRAY)) {
                // Set even for an empty array, so that a portal which bound none of the shortcuts
                // can be told from one that gave no list.
                r.listsShortcuts = true;
                ShortcutIds(*array, r.shortcutIds);
            }
        }
    }
    return r;
}

std::optional<ShortcutEvent> ReadShortcutEvent(const sni::DBusCalls& d, DBusMessage* m) {
    // Activated and Deactivated share this signature: session, shortcut id, timestamp, options.
    // Once it matches, the two reads below cannot fail; the timestamp and options are left unread.
    if (!IsCall(d, m, "osta{sv}")) return std::nullopt;
    In in(d, m);
    ShortcutEvent e;
    in.String(e.session);
    in.String(e.shortcutId);
    return e;
}

std::optional<std::uint32_t> ReadVariantUInt32(const sni::DBusCalls& d, DBusMessage* m) {
    In in(d, m);
    auto v = in.Enter(DBUS_TYPE_VARIANT);
    std::uint32_t out = 0;
    if (!v || !v->UInt32(out)) return std::nullopt;
    return out;
}

std::optional<std::string> ReadObjectPath(const sni::DBusCalls& d, DBusMessage* m) {
    In in(d, m);
    // Checked here because String would take plain text too, such as the message of an error
    // reply, and pass it off as a path.
    if (in.Type() != DBUS_TYPE_OBJECT_PATH) return std::nullopt;
    std::string out;
    in.String(out);
    return out;
}

std::optional<std::uint32_t> ReadUInt32(const sni::DBusCalls& d, DBusMessage* m) {
    In in(d, m);
    std::uint32_t out = 0;
    if (!in.UInt32(out)) return std::nullopt;
    return out;
}

std::optional<OwnerChange> ReadOwnerChange(const sni::DBusCalls& d, DBusMessage* m) {
    // These are the arguments of the bus's NameOwnerChanged. An empty newOwner means the name has
    // lost its owner, an empty oldOwner that it had none before.
    if (!IsCall(d, m, "sss")) return std::nullopt;
    In in(d, m);
    OwnerChange c;
    in.String(c.name);
    in.String(c.oldOwner);
    in.String(c.newOwner);
    return c;
}

// Turns a unique name into the form the portal uses in its object paths, where colons and dots are
// not allowed: for ":1.42" the leading colon is dropped while out is still empty, and the dot
// becomes an underscore, giving "1_42". The result must match the portal's own spelling, or a
// Request path built from it would name no real object.
std::string SenderElement(const std::string& uniqueName) {
    std::string out;
    for (char c : uniqueName) {
        if (c == ':' && out.empty()) continue;
        out += c == '.' ? '_' : c;
    }
    return out;
}

}  // namespace wendrel::plat::portal
