// libdbus-1 loaded with dlopen, and a bus connection run by the program's
// own loop: its watches become pollfds, its timeouts one deadline.
#include "platform/linux/sni/DBusLib.h"

#include "platform/linux/Clock.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wendrel::plat::sni {

// Runs a private session bus connection from the program's own poll loop. LoadDBus fills the table
// of functions through which BusConnection makes its libdbus calls, and Open registers callbacks
// that keep the lists of watches and timeouts current. In each round PollFds must come before
// OnPoll, which matches results to watches by position; Deadline says how long the poll between
// them may sleep. DispatchOne then hands on received messages one at a time.
const DBusCalls* LoadDBus(std::string& error) {
    static DBusCalls calls;
    static bool tried = false, ok = false;
    // Loading is tried once in the life of the process, and later calls repeat the first outcome.
    // After a failure they give the general message, even if the first call named a missing
    // function.
    if (tried) {
        if (!ok) error = "libdbus-1 is not available";
        return ok ? &calls : nullptr;
    }
    tried = true;
    // RTLD_NOW makes unresolved symbols fail here and not at some later call; RTLD_LOCAL keeps the
    // library's names from serving libraries loaded afterwards.
    void* lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        error = "libdbus-1 is not available";
        return nullptr;
    }
// Each pointer takes its type from the declaration in the D-Bus header, so calls are checked by
// the compiler as usual. One missing function returns before ok is set, so a half-filled table is
// not handed out.
#define WENDREL_DBUS_RESOLVE(name)                                       \
    calls.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    if (!calls.name) {                                                   \
        error = "libdbus-1 lacks " #name;                                \
        return nullptr;                                                  \
    }
    WENDREL_DBUS_CALLS(WENDREL_DBUS_RESOLVE)
#undef WENDREL_DBUS_RESOLVE
    ok = true;
    return &calls;
}

std::string SessionBusAddress() {
    // Never an autolaunched bus: that would start a daemon nobody will use.
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) return env;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (!run || !*run) return {};
    const std::string path = std::string(run) + "/bus";
    struct stat st {};
    // Something other than a socket at that path counts as no bus, and the empty address says so
    // to the caller.
    if (stat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return {};
    // A path with characters the address syntax reserves is escaped.
    std::string address = "unix:path=";
    for (char c : path) {
        if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_/.\\*", c))
            address += c;
        else {
            // Room for '%', two hex digits and the NUL: a space becomes "%20". Without the
            // unsigned cast, a negative char would be widened and print as more than two digits.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02x", static_cast<unsigned char>(c));
            address += hex;
        }
    }
    return address;
}

std::unique_ptr<BusConnection> BusConnection::Open(const DBusCalls& d, const std::string& address, std::string& error) {
    DBusError err;
    d.dbus_error_init(&err);
    // A private connection is not shared with other users of libdbus in the process, so it is ours
    // to close, and libdbus requires that before the last reference goes.
    DBusConnection* conn = d.dbus_connection_open_private(address.c_str(), &err);
    if (!conn || !d.dbus_bus_register(conn, &err)) {
        // The message is null when no error was filled in. It has to be copied before
        // dbus_error_free releases it.
        error = std::string("cannot join the session bus: ") + (err.message ? err.message : "refused");
        d.dbus_error_free(&err);
        if (conn) {
            d.dbus_connection_close(conn);
            d.dbus_connection_unref(conn);
        }
        return nullptr;
    }
    // From here the object owns conn, and its destructor does the closing.
    std::unique_ptr<BusConnection> bus(new BusConnection(d, conn));
    // A bus that ends is the item's loss, not the program's.
    d.dbus_connection_set_exit_on_disconnect(conn, FALSE);
    d.dbus_connection_set_max_received_size(conn, kMaxIncomingBytes);
    // libdbus calls AddWatch at once for watches that already exist and keeps the raw pointer to
    // the object, so the object must exist first and stay at its address.
    d.dbus_connection_set_watch_functions(conn, &AddWatch, &RemoveWatch, &ToggleWatch, bus.get(), nullptr);
    d.dbus_connection_set_timeout_functions(conn, &AddTimeout, &RemoveTimeout, &ToggleTimeout, bus.get(), nullptr);
    return bus;
}

BusConnection::BusConnection(const DBusCalls& d, DBusConnection* conn) : d_(d), conn_(conn) {}

BusConnection::~BusConnection() {
    // Closing can call back into RemoveWatch and RemoveTimeout; the lists they change still exist,
    // since members are destroyed only after this body.
    d_.dbus_connection_close(conn_);
    d_.dbus_connection_unref(conn_);
}

// Takes over the caller's reference to m and releases it whether or not the send works. Zero means
// that nothing was queued, as D-Bus does not use it as a serial.
std::uint32_t BusConnection::Send(DBusMessage* m) {
    if (!m) return 0;
    dbus_uint32_t serial = 0;
    if (!d_.dbus_connection_send(conn_, m, &serial)) serial = 0;
    d_.dbus_message_unref(m);
    return serial;
}

dbus_bool_t BusConnection::AddWatch(DBusWatch* w, void* self) {
    static_cast<BusConnection*>(self)->watches_.push_back(w);
    return TRUE;
}

void BusConnection::RemoveWatch(DBusWatch* w, void* self) {
    auto* bus = static_cast<BusConnection*>(self);
    std::erase(bus->watches_, w);
    std::erase(bus->polled_, w);
}

void BusConnection::ToggleWatch(DBusWatch*, void*) {}  // enabled is read at each poll

dbus_bool_t BusConnection::AddTimeout(DBusTimeout* t, void* self) {
    auto* bus = static_cast<BusConnection*>(self);
    // The interval is turned into a point in time: 500 ms added at 1000 falls due at 1500.
    bus->timeouts_.push_back({t, MonotonicMs() + static_cast<std::uint64_t>(bus->d_.dbus_timeout_get_interval(t))});
    return TRUE;
}

void BusConnection::RemoveTimeout(DBusTimeout* t, void* self) {
    std::erase_if(static_cast<BusConnection*>(self)->timeouts_, [t](const Timeout& x) { return x.timeout == t; });
}

// Starts the wait afresh, as the interval may have changed along with the enabled state.
void BusConnection::ToggleTimeout(DBusTimeout* t, void* self) {
    auto* bus = static_cast<BusConnection*>(self);
    for (auto& x : bus->timeouts_)
        if (x.timeout == t) x.due = MonotonicMs() + static_cast<std::uint64_t>(bus->d_.dbus_timeout_get_interval(t));
}

int BusConnection::PollFds(pollfd* fds, int max) {
    polled_.clear();
    int n = 0;
    for (DBusWatch* w : watches_) {
        // Enabled is asked anew on each call, which is why ToggleWatch has nothing to do. Once max
        // entries are filled, the remaining watches are left out.
        if (n == max || !d_.dbus_watch_get_enabled(w)) continue;
        const unsigned flags = d_.dbus_watch_get_flags(w);
        short events = 0;
        if (flags & DBUS_WATCH_READABLE) events |= POLLIN;
        if (flags & DBUS_WATCH_WRITABLE) events |= POLLOUT;
        fds[n++] = {d_.dbus_watch_get_unix_fd(w), events, 0};
        // Grows in step with fds, so that OnPoll can find the watch for entry k at the same index.
        polled_.push_back(w);
    }
    return n;
}

// Gives a time on the MonotonicMs clock, not a duration; kNoDeadline comes back when no timeout is
// enabled.
std::uint64_t BusConnection::Deadline() const {
    std::uint64_t next = kNoDeadline;
    for (const auto& t : timeouts_)
        if (d_.dbus_timeout_get_enabled(t.timeout)) next = std::min(next, t.due);
    return next;
}

void BusConnection::OnPoll(const pollfd* fds, int count) {
    // Works on a copy because handling a watch can make RemoveWatch erase from polled_, which
    // would shift later watches away from their entries in fds.
    const std::vector<DBusWatch*> polled = polled_;
    for (int k = 0; k < count && static_cast<std::size_t>(k) < polled.size(); ++k) {
        if (fds[k].revents == 0) continue;
        DBusWatch* w = polled[static_cast<std::size_t>(k)];
        // Handling one watch may have removed another.
        if (std::find(watches_.begin(), watches_.end(), w) == watches_.end()) continue;
        unsigned flags = 0;
        if (fds[k].revents & POLLIN) flags |= DBUS_WATCH_READABLE;
        if (fds[k].revents & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
        if (fds[k].revents & POLLERR) flags |= DBUS_WATCH_ERROR;
        if (fds[k].revents & POLLHUP) flags |= DBUS_WATCH_HANGUP;
        d_.dbus_watch_handle(w, flags);
    }
    // Runs even when no descriptor was ready, so OnPoll must also be called after a poll that
    // merely ran out of time.
    FireDueTimeouts();
}

void BusConnection::FireDueTimeouts() {
    const std::uint64_t now = MonotonicMs();
    // Due timeouts are collected before any is handled, because a handler may add or remove
    // entries and so invalidate a loop over timeouts_.
    std::vector<DBusTimeout*> due;
    for (auto& t : timeouts_)
        if (d_.dbus_timeout_get_enabled(t.timeout) && t.due <= now) {
            due.push_back(t.timeout);
            // Counted from now, not from the old due time, so missed rounds are not made up: due
            // at 1000 with interval 500 and handled at 2300, it fires once and is next due at
            // 2800.
            t.due = now + static_cast<std::uint64_t>(d_.dbus_timeout_get_interval(t.timeout));
        }
    // Handling one may have removed another.
    for (DBusTimeout* t : due)
        if (std::any_of(timeouts_.begin(), timeouts_.end(), [t](const Timeout& x) { return x.timeout == t; }))
            d_.dbus_timeout_handle(t);
}

bool BusConnection::DispatchOne() {
    // Handling a message may queue replies, so nothing more is dispatched while too much waits to
    // be sent. False therefore does not prove that the incoming queue is empty.
    if (d_.dbus_connection_get_outgoing_size(conn_) > kMaxOutgoingBytes) return false;
    if (d_.dbus_connection_get_dispatch_status(conn_) != DBUS_DISPATCH_DATA_REMAINS) return false;
    d_.dbus_connection_dispatch(conn_);
    return true;
}

}  // namespace wendrel::plat::sni
