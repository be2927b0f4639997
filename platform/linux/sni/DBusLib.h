// libdbus-1, loaded at run time, and one private connection to a bus as a
// part of the program's one poll().
//
// The library is dlopen'ed the first time the icon becomes a status-notifier
// item, so a program docked in an XEmbed tray never maps it; its headers
// give us types and constants only, and every call goes through the table
// below.  The connection hands the loop its descriptors (libdbus's watches)
// and the deadline of its next timeout, is told what poll saw, and
// dispatches the messages that came one at a time, so the loop re-checks
// what it waits for after each.
#pragma once

#include <dbus/dbus.h>
#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wendrel::plat::sni {

// Every libdbus call we make, resolved from the library once it is loaded.
#define WENDREL_DBUS_CALLS(X)                 \
    X(dbus_error_init)                        \
    X(dbus_error_free)                        \
    X(dbus_connection_open_private)           \
    X(dbus_bus_register)                      \
    X(dbus_connection_close)                  \
    X(dbus_connection_unref)                  \
    X(dbus_connection_set_exit_on_disconnect) \
    X(dbus_connection_set_watch_functions)    \
    X(dbus_connection_set_timeout_functions)  \
    X(dbus_connection_add_filter)             \
    X(dbus_connection_register_object_path)   \
    X(dbus_connection_send)                   \
    X(dbus_connection_dispatch)               \
    X(dbus_connection_get_dispatch_status)    \
    X(dbus_connection_get_outgoing_size)      \
    X(dbus_connection_set_max_received_size)  \
    X(dbus_bus_request_name)                  \
    X(dbus_bus_add_match)                     \
    X(dbus_watch_get_unix_fd)                 \
    X(dbus_watch_get_flags)                   \
    X(dbus_watch_get_enabled)                 \
    X(dbus_watch_handle)                      \
    X(dbus_timeout_get_interval)              \
    X(dbus_timeout_get_enabled)               \
    X(dbus_timeout_handle)                    \
    X(dbus_message_new_method_call)           \
    X(dbus_message_new_method_return)         \
    X(dbus_message_new_error)                 \
    X(dbus_message_new_signal)                \
    X(dbus_message_unref)                     \
    X(dbus_message_get_type)                  \
    X(dbus_message_is_signal)                 \
    X(dbus_message_get_member)                \
    X(dbus_message_get_interface)             \
    X(dbus_message_has_signature)             \
    X(dbus_message_has_sender)                \
    X(dbus_message_has_path)                  \
    X(dbus_message_get_sender)                \
    X(dbus_message_get_reply_serial)          \
    X(dbus_message_get_error_name)            \
    X(dbus_message_get_no_reply)              \
    X(dbus_message_set_auto_start)            \
    X(dbus_message_set_no_reply)              \
    X(dbus_message_iter_init)                 \
    X(dbus_message_iter_init_append)          \
    X(dbus_message_iter_get_arg_type)         \
    X(dbus_message_iter_get_basic)            \
    X(dbus_message_iter_next)                 \
    X(dbus_message_iter_recurse)              \
    X(dbus_message_iter_append_basic)         \
    X(dbus_message_iter_open_container)       \
    X(dbus_message_iter_close_container)      \
    X(dbus_message_iter_append_fixed_array)   \
    X(dbus_bus_get_unique_name)               \
    X(dbus_connection_flush)                  \
    X(dbus_message_get_path)

struct DBusCalls {
#define WENDREL_DBUS_FIELD(name) decltype(&::name) name = nullptr;
    WENDREL_DBUS_CALLS(WENDREL_DBUS_FIELD)
#undef WENDREL_DBUS_FIELD
};

// The table, loaded at the first call and kept for the life of the process
// (libdbus is not made to be unloaded).  Null with a reason where the
// library or one of its calls is missing.
const DBusCalls* LoadDBus(std::string& error);

// The session bus the environment names, or the per-user bus where the
// session manager put one; empty where there is neither.
std::string SessionBusAddress();

// A private connection to a bus, registered (Hello answered), and its part
// in the loop.  Closing it, as its owner goes, drops every name it owns.
class BusConnection {
public:
    // Null with a reason where the bus cannot be joined.
    static std::unique_ptr<BusConnection> Open(const DBusCalls& d, const std::string& address, std::string& error);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;

    DBusConnection* get() const { return conn_; }
    // Queues a message to go out (the loop's poll writes it) and lets go of
    // it; its serial, which an answer names, 0 where it could not go.
    std::uint32_t Send(DBusMessage* m);

    // Descriptors to poll, at most max of them; what poll saw of them (the
    // first count), after which due timeouts are handled too; the absolute
    // time (MonotonicMs) of the next enabled timeout, kNoDeadline for none;
    // and dispatching one queued message (true when there was one).  While
    // more than kMaxOutgoingBytes of answers wait to go out, no call is
    // dispatched, and libdbus reads no more than kMaxIncomingBytes ahead:
    // a peer that asks faster than the bus takes the answers is held back
    // by the bus, not by our memory.
    int PollFds(pollfd* fds, int max);
    void OnPoll(const pollfd* fds, int count);
    std::uint64_t Deadline() const;
    bool DispatchOne();
    static constexpr long kMaxOutgoingBytes = 1 << 20;
    static constexpr long kMaxIncomingBytes = 1 << 20;

private:
    BusConnection(const DBusCalls& d, DBusConnection* conn);
    static dbus_bool_t AddWatch(DBusWatch* w, void* self);
    static void RemoveWatch(DBusWatch* w, void* self);
    static void ToggleWatch(DBusWatch* w, void* self);
    static dbus_bool_t AddTimeout(DBusTimeout* t, void* self);
    static void RemoveTimeout(DBusTimeout* t, void* self);
    static void ToggleTimeout(DBusTimeout* t, void* self);
    void FireDueTimeouts();

    const DBusCalls& d_;
    DBusConnection* conn_;
    std::vector<DBusWatch*> watches_;
    std::vector<DBusWatch*> polled_;  // the watch behind each descriptor handed to the loop
    struct Timeout {
        DBusTimeout* timeout;
        std::uint64_t due;
    };
    std::vector<Timeout> timeouts_;
};

}  // namespace wendrel::plat::sni
