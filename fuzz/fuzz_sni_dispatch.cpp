// Plays a status-notifier host and whatever else on the session bus calls
// the item: the fuzzer's bytes become method calls (and signals) that reach
// the item's and the menu's dispatch as the bus delivers them.
//
// Two ways in, picked by the first byte:
//   even: the rest is a whole message in D-Bus wire format, demarshalled by
//         libdbus (which refuses what no bus would pass on);
//   odd:  a call built from the bytes: which object, interface and member
//         (mostly the ones we answer, so the dispatch is reached, not only
//         the demarshaller), whether it wants a reply, and its arguments.
// Either goes to a menu answering with no bus (StatusMenu::Answer) and, down
// a socket, to a StatusItem opened on a bus this target plays itself: the
// handshake (authentication, Hello, RequestName) is answered by a thread
// once per item, after which this thread writes the messages as the bus
// and reads back the item's answers.  Nothing sleeps: poll() with no wait.
#include "platform/linux/sni/DBusLib.h"
#include "platform/linux/sni/StatusItem.h"
#include "platform/linux/sni/StatusMenu.h"

#include <dbus/dbus.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using wendrel::plat::MenuEntry;
using namespace wendrel::plat::sni;

const std::vector<MenuEntry> kMenu{{1, "About"}, {2, "Help"}, {0, "-"}, {3, "Exit"}};

struct MessageUnref {
    void operator()(DBusMessage* m) const { dbus_message_unref(m); }
};
using BusMessage = std::unique_ptr<DBusMessage, MessageUnref>;

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool SendMessage(int fd, DBusMessage* m) {
    char* bytes = nullptr;
    int length = 0;
    if (!dbus_message_marshal(m, &bytes, &length)) return false;
    const bool ok = WriteAll(fd, bytes, static_cast<std::size_t>(length));
    dbus_free(bytes);
    return ok;
}

// The bus's side of one connection: the authentication lines, then the
// calls the item waits for (Hello, RequestName) answered; whatever else it
// sends is read and dropped.
class FakeBus {
public:
    FakeBus() {
        char dir[] = "/tmp/wendrel-fuzz-bus-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        folder_ = dir;
        path_ = folder_ + "/bus";
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path_.c_str());
        if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 4) != 0) std::abort();
    }
    ~FakeBus() {
        Close();
        close(listener_);
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    std::string Address() const { return "unix:path=" + path_; }
    int fd() const { return conn_; }
    void Close() {
        if (conn_ >= 0) close(conn_);
        conn_ = -1;
        in_.clear();
    }

    // Run on a thread of its own while the item opens and shows: answers
    // until the item has its name.
    void Greet() {
        Close();
        conn_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn_ < 0) return;
        std::string line;
        for (;;) {  // the authentication, a line at a time
            char c = 0;
            if (recv(conn_, &c, 1, 0) != 1) return;
            if (c == '\0') continue;
            if (c != '\n') {
                line += c;
                continue;
            }
            const char* answer = line.starts_with("AUTH")                ? "OK 0123456789abcdef0123456789abcdef\r\n"
                                 : line.starts_with("NEGOTIATE_UNIX_FD") ? "ERROR\r\n"
                                 : line.starts_with("BEGIN")             ? ""
                                                                         : "ERROR\r\n";
            if (line.starts_with("BEGIN")) break;
            line.clear();
            if (!WriteAll(conn_, answer, std::strlen(answer))) return;
        }
        while (BusMessage m = Receive(true)) {
            const char* member = dbus_message_get_member(m.get());
            if (dbus_message_get_type(m.get()) != DBUS_MESSAGE_TYPE_METHOD_CALL || dbus_message_get_no_reply(m.get()))
                continue;
            BusMessage reply(dbus_message_new_method_return(m.get()));
            dbus_message_set_sender(reply.get(), DBUS_SERVICE_DBUS);
            dbus_message_set_destination(reply.get(), kUnique);
            dbus_message_set_serial(reply.get(), ++serial_);
            const bool named = member && std::strcmp(member, "RequestName") == 0;
            if (member && std::strcmp(member, "Hello") == 0) {
                const char* unique = kUnique;
                dbus_message_append_args(reply.get(), DBUS_TYPE_STRING, &unique, DBUS_TYPE_INVALID);
            } else if (named) {
                const dbus_uint32_t primary = DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER;
                dbus_message_append_args(reply.get(), DBUS_TYPE_UINT32, &primary, DBUS_TYPE_INVALID);
            }
            if (!SendMessage(conn_, reply.get()) || named) return;
        }
    }

    // The next whole message the item sent; null when none (yet).
    BusMessage Receive(bool wait) {
        for (;;) {
            if (in_.size() >= 16) {
                DBusError err;
                dbus_error_init(&err);
                const int needed = dbus_message_demarshal_bytes_needed(in_.data(), static_cast<int>(in_.size()));
                if (needed <= 0) return nullptr;  // not a message we can read: the item's own fault
                if (in_.size() >= static_cast<std::size_t>(needed)) {
                    DBusMessage* m = dbus_message_demarshal(in_.data(), needed, &err);
                    dbus_error_free(&err);
                    in_.erase(in_.begin(), in_.begin() + needed);
                    if (!m) std::abort();  // the item wrote something no bus would take
                    return BusMessage(m);
                }
            }
            char chunk[8192];
            const ssize_t n = recv(conn_, chunk, sizeof chunk, wait ? 0 : MSG_DONTWAIT);
            if (n <= 0) return nullptr;
            in_.insert(in_.end(), chunk, chunk + n);
        }
    }
    void Deliver(DBusMessage* m) {
        if (conn_ < 0) return;
        dbus_message_set_serial(m, ++serial_);
        dbus_message_set_destination(m, kUnique);
        if (!dbus_message_get_sender(m)) dbus_message_set_sender(m, ":1.9");
        if (!SendMessage(conn_, m)) Close();
    }

private:
    static constexpr const char* kUnique = ":1.7";
    std::string folder_, path_;
    int listener_ = -1;
    int conn_ = -1;
    std::vector<char> in_;
    dbus_uint32_t serial_ = 0;
};

struct World {
    const DBusCalls* d = nullptr;
    FakeBus bus;
    std::unique_ptr<StatusMenu> menu;  // the one with no bus
    std::unique_ptr<StatusItem> item;
    World() {
        std::string error;
        d = LoadDBus(error);
        if (!d) std::abort();
        setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
        menu = std::make_unique<StatusMenu>(*d, [](std::uint32_t) {});
        menu->Set(kMenu);
    }
    // The item, opened afresh where the last one lost its bus.
    StatusItem* Item() {
        if (item && item->Shown()) return item.get();
        item.reset();
        bus.Close();
        std::thread server([this] { bus.Greet(); });
        std::string error;
        StatusItemEvents events;
        events.hostChanged = [] {};
        item = StatusItem::Open(std::move(events), error);
        const bool shown = item && item->Show();
        server.join();
        if (!shown) std::abort();
        item->SetMenu(kMenu);
        item->SetTip("Wendrel", "50 %");
        return item.get();
    }
    // Until the item has nothing more to do, its answers read and dropped.
    void Run() {
        for (int round = 0; round < 1000; ++round) {
            while (bus.Receive(false)) {
            }
            bool busy = false;
            while (item->DispatchOne()) busy = true;
            pollfd fds[StatusItem::kMaxFds];
            const int n = item->PollFds(fds);
            if (n > 0 && poll(fds, static_cast<nfds_t>(n), 0) > 0) {
                item->OnPoll(fds, n);
                busy = true;
            }
            if (!busy) return;
        }
    }
};

World& TheWorld() {
    static World world;
    return world;
}

// --- building a call from bytes

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool Empty() const { return p_ == end_; }
    std::uint8_t Byte() { return p_ < end_ ? *p_++ : 0; }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
        return v;
    }
    std::string String() {
        const std::size_t n = std::min<std::size_t>(Byte() % 32, static_cast<std::size_t>(end_ - p_));
        std::string s(reinterpret_cast<const char*>(p_), n);
        p_ += n;
        return s;
    }

private:
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

const char* const kInterfaces[] = {"org.kde.StatusNotifierItem", "com.canonical.dbusmenu", DBUS_INTERFACE_PROPERTIES,
                                   DBUS_INTERFACE_INTROSPECTABLE, "org.example.Other"};
const char* const kMembers[] = {"Activate",
                                "ContextMenu",
                                "SecondaryActivate",
                                "Scroll",
                                "ProvideXdgActivationToken",
                                "GetLayout",
                                "GetGroupProperties",
                                "GetProperty",
                                "Event",
                                "EventGroup",
                                "AboutToShow",
                                "AboutToShowGroup",
                                "Get",
                                "GetAll",
                                "Set",
                                "Introspect",
                                "Ping",
                                "NameOwnerChanged"};
// Strings a host sends, and the property names the objects know.
const char* const kWords[] = {"",
                              "vertical",
                              "horizontal",
                              "clicked",
                              "hovered",
                              "label",
                              "type",
                              "enabled",
                              "visible",
                              "children-display",
                              "Id",
                              "ToolTip",
                              "IconPixmap",
                              "Version",
                              "org.kde.StatusNotifierItem",
                              "com.canonical.dbusmenu",
                              "org.kde.StatusNotifierWatcher"};

void AppendString(DBusMessageIter& it, Bytes& in) {
    const std::uint8_t pick = in.Byte();
    std::string s = pick < 0x80 ? kWords[pick % std::size(kWords)] : in.String();
    if (!dbus_validate_utf8(s.c_str(), nullptr) || s.find('\0') != std::string::npos) s = "?";
    const char* p = s.c_str();
    dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &p);
}

void AppendInt32(DBusMessageIter& it, Bytes& in) {
    // Mostly small ids, the menu's own among them.
    const std::uint8_t pick = in.Byte();
    const dbus_int32_t v = pick < 0xC0 ? static_cast<dbus_int32_t>(pick % 8) - 2 : static_cast<dbus_int32_t>(in.U32());
    dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &v);
}

void AppendVariant(DBusMessageIter& it, Bytes& in) {
    DBusMessageIter v;
    const bool isString = in.Byte() & 1;
    dbus_message_iter_open_container(&it, DBUS_TYPE_VARIANT, isString ? "s" : "i", &v);
    if (isString)
        AppendString(v, in);
    else
        AppendInt32(v, in);
    dbus_message_iter_close_container(&it, &v);
}

void AppendArgs(DBusMessage* m, Bytes& in) {
    DBusMessageIter it;
    dbus_message_iter_init_append(m, &it);
    for (int count = 0; count < 8 && !in.Empty(); ++count) {
        const std::uint8_t type = in.Byte() % 9;
        switch (type) {
        case 0:
        case 1: AppendInt32(it, in); break;
        case 2: AppendString(it, in); break;
        case 3: {
            const dbus_uint32_t u = in.U32();
            dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &u);
            break;
        }
        case 4: AppendVariant(it, in); break;
        case 5: {  // ai
            DBusMessageIter a;
            dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "i", &a);
            for (int n = in.Byte() % 6; n > 0; --n) AppendInt32(a, in);
            dbus_message_iter_close_container(&it, &a);
            break;
        }
        case 6: {  // as
            DBusMessageIter a;
            dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "s", &a);
            for (int n = in.Byte() % 6; n > 0; --n) AppendString(a, in);
            dbus_message_iter_close_container(&it, &a);
            break;
        }
        case 7: {  // a(isvu), as EventGroup takes
            DBusMessageIter a;
            dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, "(isvu)", &a);
            for (int n = in.Byte() % 5; n > 0; --n) {
                DBusMessageIter s;
                dbus_message_iter_open_container(&a, DBUS_TYPE_STRUCT, nullptr, &s);
                AppendInt32(s, in);
                AppendString(s, in);
                AppendVariant(s, in);
                const dbus_uint32_t u = in.U32();
                dbus_message_iter_append_basic(&s, DBUS_TYPE_UINT32, &u);
                dbus_message_iter_close_container(&a, &s);
            }
            dbus_message_iter_close_container(&it, &a);
            break;
        }
        default: {
            const dbus_bool_t b = in.Byte() & 1;
            dbus_message_iter_append_basic(&it, DBUS_TYPE_BOOLEAN, &b);
            break;
        }
        }
    }
}

BusMessage Build(Bytes& in) {
    const std::uint8_t how = in.Byte();
    const char* path = how & 1 ? StatusMenu::kPath : "/StatusNotifierItem";
    const char* iface = kInterfaces[(how >> 1) % std::size(kInterfaces)];
    const char* member = kMembers[in.Byte() % std::size(kMembers)];
    BusMessage m;
    if (how & 0x40) {
        // A signal, as the bus (or a peer pretending to be it) sends one.
        m.reset(dbus_message_new_signal(path, how & 0x80 ? DBUS_INTERFACE_DBUS : iface, member));
        if (m && (how & 0x20)) dbus_message_set_sender(m.get(), DBUS_SERVICE_DBUS);
    } else {
        m.reset(dbus_message_new_method_call(nullptr, path, iface, member));
        if (m && (how & 0x20)) dbus_message_set_no_reply(m.get(), TRUE);
    }
    if (!m) return m;
    // As the sender's connection numbers it: a message on the wire always
    // has a serial, and a reply refers to it.
    dbus_message_set_serial(m.get(), 7);
    AppendArgs(m.get(), in);
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    World& w = TheWorld();
    BusMessage m;
    if (data[0] % 2 == 0) {
        const char* wire = reinterpret_cast<const char*>(data + 1);
        const int length = static_cast<int>(std::min<std::size_t>(size - 1, 1 << 20));
        if (length < 16 || dbus_message_demarshal_bytes_needed(wire, length) != length) return 0;
        DBusError err;
        dbus_error_init(&err);
        m.reset(dbus_message_demarshal(wire, length, &err));
        dbus_error_free(&err);
    } else {
        Bytes in(data + 1, size - 1);
        m = Build(in);
    }
    if (!m) return 0;

    if (DBusMessage* reply = w.menu->Answer(m.get())) dbus_message_unref(reply);
    w.Item();
    w.bus.Deliver(m.get());
    w.Run();
    return 0;
}
