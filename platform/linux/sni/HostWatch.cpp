// Following the watcher and its hosts (see HostWatch.h).
#include "platform/linux/sni/HostWatch.h"

#include <cstring>

namespace wendrel::plat::sni {

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kHostProperty = "IsStatusNotifierHostRegistered";

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

std::string StringAt(const DBusCalls& d, DBusMessageIter& it) {
    const char* s = nullptr;
    if (d.dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_STRING) d.dbus_message_iter_get_basic(&it, &s);
    return s ? s : "";
}

// The boolean in the variant `it` points at: 1 true, 0 false, -1 for a
// variant that holds something else.
int VariantBool(const DBusCalls& d, DBusMessageIter& it) {
    if (d.dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_VARIANT) return -1;
    DBusMessageIter value;
    d.dbus_message_iter_recurse(&it, &value);
    if (d.dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_BOOLEAN) return -1;
    dbus_bool_t b = FALSE;
    d.dbus_message_iter_get_basic(&value, &b);
    return b ? 1 : 0;
}

}  // namespace

void HostWatch::Ask() {
    DBusMessage* m = d_.dbus_message_new_method_call(kWatcherName, kWatcherPath, DBUS_INTERFACE_PROPERTIES, "Get");
    if (!m) return;
    DBusMessageIter it;
    d_.dbus_message_iter_init_append(m, &it);
    const char* interface = kWatcherName;
    const char* property = kHostProperty;
    d_.dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &interface);
    d_.dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &property);
    // No watcher starts because of us: the bus answers at once that there
    // is none.
    d_.dbus_message_set_auto_start(m, FALSE);
    asked_ = send_(m);
}

void HostWatch::Set(HostPresence presence) {
    if (presence == presence_) return;
    presence_ = presence;
    if (changed_) changed_();
}

void HostWatch::Lost() {
    asked_ = 0;
    watcher_.clear();
    Set(HostPresence::NoBus);
}

bool HostWatch::OnMessage(DBusMessage* m) {
    switch (d_.dbus_message_get_type(m)) {
    case DBUS_MESSAGE_TYPE_METHOD_RETURN:
    case DBUS_MESSAGE_TYPE_ERROR:
        if (asked_ != 0 && d_.dbus_message_get_reply_serial(m) == asked_) OnAnswer(m);
        return false;
    case DBUS_MESSAGE_TYPE_SIGNAL: break;
    default: return false;
    }
    if (d_.dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged"))
        return d_.dbus_message_has_sender(m, DBUS_SERVICE_DBUS) && d_.dbus_message_has_signature(m, "sss") &&
               OnOwnerChanged(m);
    // Anything else only from the watcher we know, about itself.
    if (watcher_.empty() || !Same(d_.dbus_message_get_sender(m), watcher_.c_str()) ||
        !d_.dbus_message_has_path(m, kWatcherPath))
        return false;
    // A question still out is answered after these, from what the watcher
    // knows then: its answer is the newer.
    if (d_.dbus_message_is_signal(m, kWatcherName, "StatusNotifierHostRegistered")) {
        Set(HostPresence::Host);
    } else if (d_.dbus_message_is_signal(m, kWatcherName, "StatusNotifierHostUnregistered")) {
        Ask();  // another host may still be there
    } else if (d_.dbus_message_is_signal(m, DBUS_INTERFACE_PROPERTIES, "PropertiesChanged") &&
               d_.dbus_message_has_signature(m, "sa{sv}as")) {
        OnPropertiesChanged(m);
    }
    return false;
}

void HostWatch::OnAnswer(DBusMessage* m) {
    asked_ = 0;
    if (d_.dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_ERROR) {
        const char* error = d_.dbus_message_get_error_name(m);
        // The bus says nobody owns the name, or the owner left before
        // answering (its NameOwnerChanged follows).
        if (Same(error, DBUS_ERROR_SERVICE_UNKNOWN) || Same(error, DBUS_ERROR_NAME_HAS_NO_OWNER) ||
            Same(error, DBUS_ERROR_NO_REPLY)) {
            watcher_.clear();
            Set(HostPresence::NoWatcher);
            return;
        }
        if (const char* sender = d_.dbus_message_get_sender(m); sender && !Same(sender, DBUS_SERVICE_DBUS))
            watcher_ = sender;
        Set(HostPresence::Host);
        return;
    }
    if (const char* sender = d_.dbus_message_get_sender(m)) watcher_ = sender;
    DBusMessageIter it;
    const int registered = d_.dbus_message_iter_init(m, &it) ? VariantBool(d_, it) : -1;
    Set(registered == 0 ? HostPresence::NoHost : HostPresence::Host);
}

bool HostWatch::OnOwnerChanged(DBusMessage* m) {
    DBusMessageIter it;
    d_.dbus_message_iter_init(m, &it);
    const std::string name = StringAt(d_, it);
    d_.dbus_message_iter_next(&it);
    d_.dbus_message_iter_next(&it);
    const std::string newOwner = StringAt(d_, it);
    if (name != kWatcherName) return false;
    if (newOwner.empty()) {
        asked_ = 0;
        watcher_.clear();
        Set(HostPresence::NoWatcher);
        return false;
    }
    watcher_ = newOwner;
    // A watcher in another's place keeps what was known until it answers;
    // one that comes where there was none is not known yet.
    if (presence_ == HostPresence::NoWatcher || presence_ == HostPresence::NoBus) Set(HostPresence::Asking);
    Ask();
    return true;
}

void HostWatch::OnPropertiesChanged(DBusMessage* m) {
    DBusMessageIter it;
    d_.dbus_message_iter_init(m, &it);
    if (StringAt(d_, it) != kWatcherName) return;
    d_.dbus_message_iter_next(&it);
    DBusMessageIter dict;
    d_.dbus_message_iter_recurse(&it, &dict);
    for (; d_.dbus_message_iter_get_arg_type(&dict) == DBUS_TYPE_DICT_ENTRY; d_.dbus_message_iter_next(&dict)) {
        DBusMessageIter entry;
        d_.dbus_message_iter_recurse(&dict, &entry);
        if (StringAt(d_, entry) != kHostProperty) continue;
        d_.dbus_message_iter_next(&entry);
        if (const int registered = VariantBool(d_, entry); registered >= 0)
            Set(registered ? HostPresence::Host : HostPresence::NoHost);
        return;
    }
    d_.dbus_message_iter_next(&it);
    DBusMessageIter invalidated;
    d_.dbus_message_iter_recurse(&it, &invalidated);
    for (; d_.dbus_message_iter_get_arg_type(&invalidated) == DBUS_TYPE_STRING; d_.dbus_message_iter_next(&invalidated))
        if (StringAt(d_, invalidated) == kHostProperty) {
            Ask();
            return;
        }
}

}  // namespace wendrel::plat::sni
