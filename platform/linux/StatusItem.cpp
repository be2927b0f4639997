// The status-notifier item and its dbusmenu over libdbus-1, loaded at run
// time.  Everything that arrives over the bus is checked before use: a call
// with the wrong signature, an unknown property or menu id gets a D-Bus
// error back, never a crash and never an effect.
#include "platform/linux/StatusItem.h"
#include "res/Resources.h"

#include <dbus/dbus.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace wendrel::plat::x11 {

namespace {

// Every libdbus call we make, resolved from the library once it is loaded.
#define WENDREL_DBUS_CALLS(X)                 \
    X(dbus_error_init)                        \
    X(dbus_error_free)                        \
    X(dbus_error_is_set)                      \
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
    X(dbus_message_is_method_call)            \
    X(dbus_message_is_signal)                 \
    X(dbus_message_get_member)                \
    X(dbus_message_get_interface)             \
    X(dbus_message_has_signature)             \
    X(dbus_message_has_sender)                \
    X(dbus_message_get_reply_serial)          \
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
    X(dbus_message_iter_append_fixed_array)

// A table of function pointers, one for each name in the list above, starting null. The types come
// from the declarations in dbus.h through decltype, which names a function without calling it, so
// the program needs the header to build but does not link against the library. A new libdbus call
// has to be added to the list before code can use it through this table.
struct DBusCalls {
#define WENDREL_DBUS_FIELD(name) decltype(&::name) name = nullptr;
    WENDREL_DBUS_CALLS(WENDREL_DBUS_FIELD)
#undef WENDREL_DBUS_FIELD
};

// Loaded once for the life of the process: libdbus is not made to be
// unloaded.  Null where the library or one of its calls is missing.
const DBusCalls* LoadDBus(std::string& error) {
    // The first call settles the outcome for good: a failed load is not tried again, even if the
    // library is installed later. Later callers then get the general message, while the first one
    // may learn which symbol was lacking.
    static DBusCalls calls;
    static bool tried = false, ok = false;
    if (tried) {
        if (!ok) error = "libdbus-1 is not available";
        return ok ? &calls : nullptr;
    }
    tried = true;
    // RTLD_NOW makes the load fail here if the library's own dependencies do not resolve, not at
    // some later call. RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded
    // afterwards. The handle is not kept, as the pointers taken from it have to stay valid until
    // the process ends.
    void* lib = dlopen("libdbus-1.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        error = "libdbus-1 is not available";
        return nullptr;
    }
// Expands once per listed call and returns out of LoadDBus at the first missing symbol. As ok is
// still false then, a half-filled table is not handed out.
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

// Hosts look for the item at this fixed path because Register gives the watcher just a bus name.
// The menu's path is free to choose: hosts learn it from the item's Menu property.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Serves both as the watcher's bus name and as the interface of its registration method. The match
// rule in Open spells the same name out again, so the two have to change together.
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectable = "org.freedesktop.DBus.Introspectable";

// What Introspect returns for the item. Nothing checks it against the code: its properties have to
// agree with kItemProperties and ItemProperty, its methods and argument types with the signatures
// tested in OnItem.
constexpr const char* kItemXml =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\" "
    "\"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n"
    "<node><interface name=\"org.kde.StatusNotifierItem\">"
    "<property name=\"Category\" type=\"s\" access=\"read\"/>"
    "<property name=\"Id\" type=\"s\" access=\"read\"/>"
    "<property name=\"Title\" type=\"s\" access=\"read\"/>"
    "<property name=\"Status\" type=\"s\" access=\"read\"/>"
    "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
    "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
    "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
    "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
    "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
    "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
    "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
    "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
    "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
    "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
    "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
    "<method name=\"ProvideXdgActivationToken\"><arg name=\"token\" type=\"s\" direction=\"in\"/></method>"
    "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
    "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
    "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
    "</interface></node>\n";

// The same for the menu object, whose methods and signatures are those tested in OnMenu.
// LayoutUpdated is the signal SetMenu sends, with the revision and the parent id as its "u" and
// "i".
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

// The monotonic clock does not jump when the wall clock is set, so libdbus's timeouts neither fire
// early nor hang. 12 s and 345678901 ns give 12345. The due times in Impl::timeouts are on this
// clock and compare with nothing else.
std::uint64_t NowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

// libdbus refuses strings that are not UTF-8; ours are text of the program,
// but nothing invalid may reach it whatever they hold.
std::string ValidUtf8(const std::string& s) {
    // Copies valid sequences whole and puts a question mark in place of each byte that does not
    // start one. The result is never longer than the input, so the reserve is enough.
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits tell the length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is
        // 0xE, so three. A continuation byte found where a lead byte belongs (0x80 to 0xBF)
        // matches none and gets 0, which marks it invalid.
        const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // A sequence cut off by the end of the string is refused before its later bytes are read.
        // A zero byte is refused too: the text goes to libdbus as a C string and would end there.
        bool ok = len != 0 && i + len <= s.size() && c != 0;
        for (std::size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        if (ok && len > 1) {
            // Overlong forms and surrogates are invalid too.
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            // 0xC0 and 0xC1 could encode just what one byte already can. 0xE0 needs a second byte
            // from 0xA0 and 0xF0 one from 0x90 for the same reason. 0xED followed by 0xA0 or more
            // would be a surrogate, and anything past 0xF4 0x8F lies above U+10FFFF.
            ok = !(len == 2 && c < 0xC2) && !(len == 3 && c == 0xE0 && c1 < 0xA0) &&
                 !(len == 3 && c == 0xED && c1 >= 0xA0) && !(len == 4 && c == 0xF0 && c1 < 0x90) &&
                 !(len == 4 && (c > 0xF4 || (c == 0xF4 && c1 >= 0x90)));
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            // Just one byte is skipped, so a good character right after a broken one survives:
            // 0xE4 followed by a final "b" becomes "?b". A broken long sequence may therefore
            // leave several question marks.
            out += '?';
            ++i;
        }
    }
    return out;
}

// A menu caption as dbusmenu reads labels: an underscore marks a mnemonic,
// so a literal one is doubled.
std::string MenuLabel(const std::string& caption) {
    // "Open_log" becomes "Open__log". Going byte by byte cannot split a character, because the
    // bytes of a multi-byte sequence are all 0x80 or above and never equal an underscore.
    std::string out;
    for (char c : ValidUtf8(caption)) {
        if (c == '_') out += '_';
        out += c;
    }
    return out;
}

}  // namespace

// Reads records laid end to end: width and height as big-endian 32-bit numbers, then four bytes
// per pixel. Parsing stops at the first record that does not hold together, and the pictures read
// before it are kept. Null data gives an empty list.
std::vector<StatusPixmap> ParseStatusPixmaps(const std::uint8_t* data, std::size_t size) {
    std::vector<StatusPixmap> out;
    auto be32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(data[at]) << 24 | static_cast<std::uint32_t>(data[at + 1]) << 16 |
               static_cast<std::uint32_t>(data[at + 2]) << 8 | data[at + 3];
    };
    std::size_t at = 0;
    // The subtraction cannot wrap: at moves forward only after the whole record was found to fit,
    // so it never passes size.
    while (data != nullptr && size - at >= 8) {
        const std::uint32_t w = be32(at), h = be32(at + 4);
        // The upper bound keeps the product below at 256 * 256 * 4 = 262144 bytes at most, far
        // from overflow whatever the header claims. A zero side would make an empty picture.
        if (w == 0 || h == 0 || w > 256 || h > 256) break;
        // A 22 by 22 picture takes 1936 bytes, so with its header the next record starts 1944
        // bytes further on.
        const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
        if (size - at - 8 < bytes) break;
        // The pixels are copied in the order they are stored, without any swap for the machine's
        // byte order, since Pixmaps sends them on as a plain byte array.
        out.push_back({static_cast<std::int32_t>(w), static_cast<std::int32_t>(h),
                       std::vector<std::uint8_t>(data + at + 8, data + at + 8 + bytes)});
        at += 8 + bytes;
    }
    return out;
}

// The state behind StatusItem and the handlers libdbus calls. Its address is given to libdbus as
// user data in Open, so the object must stay where it is on the heap until the connection is
// closed. Messages come in through Filter, ItemMessage and MenuMessage, descriptors and timers
// through the Add, Remove and Toggle functions.
struct StatusItem::Impl {
    const DBusCalls& d;
    StatusItemEvents events;
    // Our own private connection, so nobody else in the process uses it. Open sets it; the
    // StatusItem destructor, or Open itself on failure, closes and releases it.
    DBusConnection* conn = nullptr;
    std::string busName;
    // Show sets it once the bus has granted busName; Hide and a lost connection clear it. While it
    // is set, Show skips the blocking request.
    bool nameOwned = false;
    // Gates every effect and every change signal. The objects stay registered while the item is
    // hidden, so calls may still come in; they are answered, but no event is raised from them.
    bool shown = false;
    // Set when the connection breaks and not cleared again: this object cannot reconnect. Show
    // then returns false and PollFds offers no descriptors.
    bool dead = false;
    std::string tip;
    std::vector<MenuEntry> menu;
    // Raised by SetMenu for each real change, hidden or not, and sent with every layout, so that a
    // host can tell a newer layout from the one it holds.
    std::uint32_t menuRevision = 1;
    std::vector<StatusPixmap> pixmaps;

    // Borrowed: libdbus owns the watches and announces their end through RemoveWatch. A pointer no
    // longer in this list must not be used.
    std::vector<DBusWatch*> watches;
    std::vector<DBusWatch*> polled;  // the watch behind each descriptor handed to the loop
    struct Timeout {
        DBusTimeout* timeout;
        std::uint64_t due;
    };
    std::vector<Timeout> timeouts;

    Impl(const DBusCalls& calls, StatusItemEvents ev) : d(calls), events(std::move(ev)) {}

    // --- sending
    void Send(DBusMessage* m) {
        // Takes over the caller's reference whatever happens. A null message, as the constructors
        // return when memory runs out, is dropped silently, so callers may pass their result
        // straight in. Sending merely queues the message; the connection takes its own reference,
        // and the write watch gets the rest out.
        if (!m) return;
        d.dbus_connection_send(conn, m, nullptr);
        d.dbus_message_unref(m);
    }
    void Reply(DBusMessage* call, DBusMessage* reply) {
        // A caller that set the no-reply flag must get none, not even an error, yet the message
        // built for it still has to be released here.
        if (d.dbus_message_get_no_reply(call)) {
            if (reply) d.dbus_message_unref(reply);
            return;
        }
        Send(reply);
    }
    void ReplyError(DBusMessage* call, const char* name, const char* text) {
        Reply(call, d.dbus_message_new_error(call, name, text));
    }
    void ReplyEmpty(DBusMessage* call) { Reply(call, d.dbus_message_new_method_return(call)); }

    void Register() {
        // Tells the watcher the name under which hosts can reach us, so busName has to be owned
        // before this runs. Called by Show, and by OnFilter whenever a watcher appears while the
        // item is shown.
        DBusMessage* m = d.dbus_message_new_method_call(kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                                                        "RegisterStatusNotifierItem");
        if (!m) return;
        DBusMessageIter it;
        d.dbus_message_iter_init_append(m, &it);
        // libdbus takes the address of the value, which for a string is the address of the char
        // pointer. It copies the text, so the local may go away afterwards.
        const char* name = busName.c_str();
        d.dbus_message_iter_append_basic(&it, DBUS_TYPE_STRING, &name);
        // No watcher starts because of us, and no answer is waited for: a
        // missing watcher is told by its NameOwnerChanged when it comes.
        d.dbus_message_set_auto_start(m, FALSE);
        d.dbus_message_set_no_reply(m, TRUE);
        Send(m);
    }

    void Signal(const char* path, const char* iface, const char* member, DBusMessage** out = nullptr) {
        // Without out the signal is sent as it is, with no arguments. With out the caller gets the
        // unsent message, possibly null, and has to append the arguments and pass it to Send
        // itself.
        DBusMessage* m = d.dbus_message_new_signal(path, iface, member);
        if (out) {
            *out = m;
            return;
        }
        Send(m);
    }

    // --- writing values
    void String(DBusMessageIter* it, const std::string& s) {
        const std::string v = ValidUtf8(s);
        const char* p = v.c_str();
        d.dbus_message_iter_append_basic(it, DBUS_TYPE_STRING, &p);
    }
    void Pixmaps(DBusMessageIter* it, bool withPictures) {
        // Writes an array of (width, height, bytes) structs. Without pictures the array is still
        // opened and closed, because the signature demands one even when it is empty.
        DBusMessageIter arr;
        d.dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "(iiay)", &arr);
        if (withPictures)
            for (const auto& p : pixmaps) {
                // Containers nest strictly: bytes closes into st, st into arr, arr into it.
                // Closing them in another order, or leaving one open, would break the message.
                DBusMessageIter st, bytes;
                d.dbus_message_iter_open_container(&arr, DBUS_TYPE_STRUCT, nullptr, &st);
                d.dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &p.width);
                d.dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &p.height);
                d.dbus_message_iter_open_container(&st, DBUS_TYPE_ARRAY, "y", &bytes);
                // The call wants the address of a pointer to the data, not the data pointer
                // itself, hence the named local.
                const std::uint8_t* data = p.argb.data();
                d.dbus_message_iter_append_fixed_array(&bytes, DBUS_TYPE_BYTE, &data, static_cast<int>(p.argb.size()));
                d.dbus_message_iter_close_container(&st, &bytes);
                d.dbus_message_iter_close_container(&arr, &st);
            }
        d.dbus_message_iter_close_container(it, &arr);
    }
    template <typename Fill>
    void Variant(DBusMessageIter* it, const char* signature, Fill fill) {
        // The signature has to describe exactly the one value that fill appends to the inner
        // iterator; libdbus does not accept a variant whose content differs from its declared
        // type.
        DBusMessageIter v;
        d.dbus_message_iter_open_container(it, DBUS_TYPE_VARIANT, signature, &v);
        fill(&v);
        d.dbus_message_iter_close_container(it, &v);
    }
    void VariantString(DBusMessageIter* it, const std::string& s) {
        Variant(it, "s", [&](DBusMessageIter* v) { String(v, s); });
    }
    void VariantBool(DBusMessageIter* it, bool b) {
        // A D-Bus boolean is passed by address as a 32-bit dbus_bool_t. Pointing libdbus at a
        // one-byte C++ bool would make it read beyond the variable.
        const dbus_bool_t v = b ? TRUE : FALSE;
        Variant(it, "b", [&](DBusMessageIter* x) { d.dbus_message_iter_append_basic(x, DBUS_TYPE_BOOLEAN, &v); });
    }

    // The item's properties, each as a variant; false for a name we lack.
    static constexpr const char* kItemProperties[] = {"Category",
                                                      "Id",
                                                      "Title",
                                                      "Status",
                                                      "WindowId",
                                                      "IconName",
                                                      "IconPixmap",
                                                      "OverlayIconName",
                                                      "OverlayIconPixmap",
                                                      "AttentionIconName",
                                                      "AttentionIconPixmap",
                                                      "AttentionMovieName",
                                                      "ToolTip",
                                                      "ItemIsMenu",
                                                      "Menu",
                                                      "IconThemePath"};
    bool ItemProperty(DBusMessageIter* it, const std::string& name) {
        // Writes nothing when it returns false, so Get can still discard its reply and send an
        // error. GetAll ignores the result and has already written the key by then, so each name
        // in kItemProperties needs a branch here.
        if (name == "Category")
            VariantString(it, "Hardware");
        else if (name == "Id")
            VariantString(it, "wendrel");
        else if (name == "Title")
            VariantString(it, "Wendrel");
        else if (name == "Status")
            VariantString(it, "Active");
        else if (name == "IconName" || name == "OverlayIconName" || name == "AttentionIconName" ||
                 name == "AttentionMovieName" || name == "IconThemePath")
            VariantString(it, "");
        else if (name == "WindowId") {
            const dbus_int32_t zero = 0;
            Variant(it, "i", [&](DBusMessageIter* v) { d.dbus_message_iter_append_basic(v, DBUS_TYPE_INT32, &zero); });
        } else if (name == "IconPixmap" || name == "OverlayIconPixmap" || name == "AttentionIconPixmap") {
            // The three pixmap properties share one type, but only IconPixmap carries the
            // pictures; the other two send an empty array.
            Variant(it, "a(iiay)", [&](DBusMessageIter* v) { Pixmaps(v, name == "IconPixmap"); });
        } else if (name == "ToolTip") {
            // The struct's fields are icon name, icon pictures, title and text, in that order. The
            // tip goes into the title field, and the fields around it are sent empty.
            Variant(it, "(sa(iiay)ss)", [&](DBusMessageIter* v) {
                DBusMessageIter st;
                d.dbus_message_iter_open_container(v, DBUS_TYPE_STRUCT, nullptr, &st);
                String(&st, "");
                Pixmaps(&st, false);
                String(&st, tip);
                String(&st, "");
                d.dbus_message_iter_close_container(v, &st);
            });
        } else if (name == "ItemIsMenu")
            VariantBool(it, false);
        else if (name == "Menu") {
            // An object path is a type of its own on the bus. Appending it as a string would not
            // match the "o" the variant declares.
            Variant(it, "o", [&](DBusMessageIter* v) {
                const char* path = kMenuPath;
                d.dbus_message_iter_append_basic(v, DBUS_TYPE_OBJECT_PATH, &path);
            });
        } else
            return false;
        return true;
    }

    static constexpr const char* kMenuProperties[] = {"Version", "TextDirection", "Status", "IconThemePath"};
    // Keeps the same contract as ItemProperty: false means nothing was written, and each name in
    // kMenuProperties has a branch, because GetAll relies on it.
    bool MenuProperty(DBusMessageIter* it, const std::string& name) {
        if (name == "Version") {
            const dbus_uint32_t version = 3;
            Variant(it, "u",
                    [&](DBusMessageIter* v) { d.dbus_message_iter_append_basic(v, DBUS_TYPE_UINT32, &version); });
        } else if (name == "TextDirection")
            VariantString(it, "ltr");
        else if (name == "Status")
            VariantString(it, "normal");
        else if (name == "IconThemePath") {
            // On the menu this property is a list of strings ("as"), whereas the item's property
            // of the same name is a single string ("s").
            Variant(it, "as", [&](DBusMessageIter* v) {
                DBusMessageIter arr;
                d.dbus_message_iter_open_container(v, DBUS_TYPE_ARRAY, "s", &arr);
                d.dbus_message_iter_close_container(v, &arr);
            });
        } else
            return false;
        return true;
    }

    // --- the menu's items: id 0 is the root, entry i is id i + 1
    bool KnownMenuId(dbus_int32_t id) const { return id >= 0 && static_cast<std::size_t>(id) <= menu.size(); }
    // Whether a call names a known item; an unknown one is answered here
    // with a D-Bus error, and the call needs nothing more.
    bool AcceptMenuId(DBusMessage* m, dbus_int32_t id) {
        // With three entries the ids 0 to 3 pass. A host may still name an item of a longer menu
        // that SetMenu has replaced since, so the test is made against the menu as it is now.
        if (KnownMenuId(id)) return true;
        ReplyError(m, DBUS_ERROR_INVALID_ARGS, "no such menu item");
        return false;
    }
    static bool Wanted(const std::vector<std::string>& names, const char* name) {
        // An empty list of names asks for every property, as dbusmenu defines it.
        return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
    }
    void MenuItemProperties(DBusMessageIter* it, dbus_int32_t id, const std::vector<std::string>& names) {
        // Writes the a{sv} part of an item. The id has to be known already, as it indexes the menu
        // without a further check. The properties offered per kind of item are listed again in
        // GetProperty's test of known names; a new one belongs in both.
        DBusMessageIter dict;
        d.dbus_message_iter_open_container(it, DBUS_TYPE_ARRAY, "{sv}", &dict);
        auto entry = [&](const char* key, auto fill) {
            // The filter comes before anything is written, so an unwanted property leaves no
            // half-made entry in the dictionary.
            if (!Wanted(names, key)) return;
            DBusMessageIter e;
            d.dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
            d.dbus_message_iter_append_basic(&e, DBUS_TYPE_STRING, &key);
            fill(&e);
            d.dbus_message_iter_close_container(&dict, &e);
        };
        if (id == 0) {
            entry("children-display", [&](DBusMessageIter* e) { VariantString(e, "submenu"); });
        } else {
            // Id 1 is menu[0]; id 0 is the root, was dealt with above and has no MenuEntry.
            const MenuEntry& m = menu[static_cast<std::size_t>(id - 1)];
            if (m.IsSeparator()) {
                entry("type", [&](DBusMessageIter* e) { VariantString(e, "separator"); });
            } else {
                entry("label", [&](DBusMessageIter* e) { VariantString(e, MenuLabel(m.caption)); });
                entry("enabled", [&](DBusMessageIter* e) { VariantBool(e, true); });
            }
            entry("visible", [&](DBusMessageIter* e) { VariantBool(e, true); });
        }
        d.dbus_message_iter_close_container(it, &dict);
    }
    void MenuLayout(DBusMessageIter* it, dbus_int32_t id, int depth, const std::vector<std::string>& names) {
        // Writes one (ia{sv}av) node: id, properties, children. The menu is flat, so the recursion
        // goes one level down at most: for an entry id the children array is opened and closed
        // empty.
        DBusMessageIter st, children;
        d.dbus_message_iter_open_container(it, DBUS_TYPE_STRUCT, nullptr, &st);
        d.dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &id);
        MenuItemProperties(&st, id, names);
        d.dbus_message_iter_open_container(&st, DBUS_TYPE_ARRAY, "v", &children);
        // Depth counts the levels wanted below this node. 0 gives the root alone, 1 gives its
        // entries, and a negative depth means no limit.
        if (id == 0 && depth != 0)
            for (std::size_t i = 0; i < menu.size(); ++i)
                Variant(&children, "(ia{sv}av)", [&](DBusMessageIter* v) {
                    // A negative depth is passed on as -1 and not counted down, so it keeps
                    // meaning no limit; a depth of 1 reaches the entries as 0.
                    MenuLayout(v, static_cast<dbus_int32_t>(i + 1), depth < 0 ? -1 : depth - 1, names);
                });
        d.dbus_message_iter_close_container(&st, &children);
        d.dbus_message_iter_close_container(it, &st);
    }

    // --- reading arguments (the signature is checked before any of these)
    std::vector<std::string> Strings(DBusMessageIter* arrayIt) {
        // Copies the strings out, because the pointers libdbus gives belong to the message. The
        // outer iterator stays on the array: a caller with a further argument to read has to step
        // over it itself.
        std::vector<std::string> out;
        DBusMessageIter a;
        d.dbus_message_iter_recurse(arrayIt, &a);
        // At the end of the array, and at once for an empty one, the argument type is the invalid
        // type, which ends the loop.
        while (d.dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_STRING) {
            const char* s = nullptr;
            d.dbus_message_iter_get_basic(&a, &s);
            out.emplace_back(s ? s : "");
            d.dbus_message_iter_next(&a);
        }
        return out;
    }
    std::vector<dbus_int32_t> Ints(DBusMessageIter* arrayIt) {
        // Works like Strings: the outer iterator is not moved on.
        std::vector<dbus_int32_t> out;
        DBusMessageIter a;
        d.dbus_message_iter_recurse(arrayIt, &a);
        while (d.dbus_message_iter_get_arg_type(&a) == DBUS_TYPE_INT32) {
            dbus_int32_t v = 0;
            d.dbus_message_iter_get_basic(&a, &v);
            out.push_back(v);
            d.dbus_message_iter_next(&a);
        }
        return out;
    }
    template <typename T>
    T Basic(DBusMessageIter* it) {
        // Reads one value and steps past it, so successive calls read successive arguments. T has
        // to be exactly the type on the wire, as libdbus writes that many bytes through the
        // pointer; the callers make sure of it by testing the signature first.
        T v{};
        d.dbus_message_iter_get_basic(it, &v);
        d.dbus_message_iter_next(it);
        return v;
    }
    std::string Str(DBusMessageIter* it) {
        const char* s = Basic<const char*>(it);
        return s ? s : "";
    }

    // --- handling calls
    bool Is(DBusMessage* m, const char* iface, const char* member, const char* signature) {
        // The signature test makes the unchecked reads in Basic, Strings and Ints valid. A call
        // with other argument types falls through to WrongArguments or Answer.
        return d.dbus_message_is_method_call(m, iface, member) && d.dbus_message_has_signature(m, signature);
    }
    bool IsCallTo(DBusMessage* m, const char* iface, const char* member) {
        return d.dbus_message_is_method_call(m, iface, member);
    }

    DBusHandlerResult HandleProperties(DBusMessage* m, const char* iface,
                                       bool (Impl::*property)(DBusMessageIter*, const std::string&),
                                       const char* const* names, std::size_t count) {
        // Serves org.freedesktop.DBus.Properties for both objects. The member pointer picks the
        // writer, ItemProperty or MenuProperty, and names lists what GetAll returns. Whatever is
        // not a property call comes back as not yet handled, which tells OnItem and OnMenu to go
        // on.
        if (Is(m, kPropertiesInterface, "Get", "ss")) {
            DBusMessageIter in;
            d.dbus_message_iter_init(m, &in);
            const std::string ifc = Str(&in), name = Str(&in);
            // D-Bus lets a caller leave the interface name empty; the object has just one
            // interface with properties, so there is nothing to confuse.
            if (!ifc.empty() && ifc != iface) {
                ReplyError(m, DBUS_ERROR_UNKNOWN_INTERFACE, "no such interface here");
                return DBUS_HANDLER_RESULT_HANDLED;
            }
            DBusMessage* r = d.dbus_message_new_method_return(m);
            // This result makes libdbus keep the message and deliver it again later. It may
            // therefore be returned only before a reply was sent or an event raised, which holds
            // at each place it is used.
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out;
            d.dbus_message_iter_init_append(r, &out);
            // The value is written straight into the reply. For an unknown name that reply is
            // thrown away unsent and an error goes out in its place, so the caller gets exactly
            // one answer.
            if (!(this->*property)(&out, name)) {
                d.dbus_message_unref(r);
                ReplyError(m, DBUS_ERROR_UNKNOWN_PROPERTY, "no such property");
                return DBUS_HANDLER_RESULT_HANDLED;
            }
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kPropertiesInterface, "GetAll", "s")) {
            DBusMessageIter in;
            d.dbus_message_iter_init(m, &in);
            const std::string ifc = Str(&in);
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out, dict;
            d.dbus_message_iter_init_append(r, &out);
            d.dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "{sv}", &dict);
            // A foreign interface gets an empty dictionary here, whereas Get answers it with an
            // error.
            if (ifc.empty() || ifc == iface)
                for (std::size_t i = 0; i < count; ++i) {
                    DBusMessageIter e;
                    d.dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &e);
                    const char* key = names[i];
                    d.dbus_message_iter_append_basic(&e, DBUS_TYPE_STRING, &key);
                    (this->*property)(&e, key);
                    d.dbus_message_iter_close_container(&dict, &e);
                }
            d.dbus_message_iter_close_container(&out, &dict);
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // Tested by name alone, so a Set with any arguments is told that the properties are
        // read-only.
        if (IsCallTo(m, kPropertiesInterface, "Set")) {
            ReplyError(m, DBUS_ERROR_PROPERTY_READ_ONLY, "the properties are read-only");
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    DBusHandlerResult Answer(DBusMessage* m, const char* xml) {
        // The last stop for both objects, reached when no handler before it took the message. It
        // has to stay last, since it answers every remaining method call with an error.
        if (Is(m, kIntrospectable, "Introspect", "")) {
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out;
            d.dbus_message_iter_init_append(r, &out);
            d.dbus_message_iter_append_basic(&out, DBUS_TYPE_STRING, &xml);
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // Other kinds of message get no reply: an error may only answer a method call.
        if (d.dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
            ReplyError(m, DBUS_ERROR_UNKNOWN_METHOD, "no such method, or wrong arguments");
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // A method of ours called with arguments of the wrong types.
    bool WrongArguments(DBusMessage* m, const char* iface, std::initializer_list<const char*> members) {
        // Matches on the method's name and ignores the arguments, so it must come after the tests
        // with signatures. By then a match can only mean that the types were wrong.
        for (const char* member : members)
            if (IsCallTo(m, iface, member)) {
                ReplyError(m, DBUS_ERROR_INVALID_ARGS, "wrong arguments");
                return true;
            }
        return false;
    }

    DBusHandlerResult OnItem(DBusMessage* m) {
        // Messages to the item's path are tried as a property call first, then as one of the
        // item's methods, then as a known method with wrong arguments, and finally as
        // introspection or an unknown method.
        const DBusHandlerResult props =
            HandleProperties(m, kItemInterface, &Impl::ItemProperty, kItemProperties, std::size(kItemProperties));
        if (props != DBUS_HANDLER_RESULT_NOT_YET_HANDLED) return props;
        const bool activate = Is(m, kItemInterface, "Activate", "ii");
        const bool context = Is(m, kItemInterface, "ContextMenu", "ii");
        if (activate || context || Is(m, kItemInterface, "SecondaryActivate", "ii")) {
            DBusMessageIter in;
            d.dbus_message_iter_init(m, &in);
            // Braces fix the order of evaluation from left to right, so x is read before y.
            // Parentheses would leave the order open and could swap the two.
            const Point at{Basic<dbus_int32_t>(&in), Basic<dbus_int32_t>(&in)};
            ReplyEmpty(m);
            // A middle click has no meaning of its own here.
            if (shown && activate && events.activate) events.activate(at);
            // Command 0 says that no entry is chosen yet; ChooseMenuId raises the same event with
            // the chosen entry's command, which is never 0.
            if (shown && context && events.menu) events.menu(at, 0);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kItemInterface, "Scroll", "is")) {
            DBusMessageIter in;
            d.dbus_message_iter_init(m, &in);
            const dbus_int32_t delta = Basic<dbus_int32_t>(&in);
            std::string orientation = Str(&in);
            // Makes "Vertical" count as "vertical". The cast to unsigned char is needed because
            // tolower is undefined for negative values, which bytes from 0x80 up would be where
            // char is signed.
            for (char& c : orientation) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            ReplyEmpty(m);
            // A horizontal scroll or a delta of 0 has been answered like any other and goes no
            // further. The delta is passed on as the host sent it, without limiting it.
            if (shown && orientation == "vertical" && delta != 0 && events.scroll) events.scroll(delta);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kItemInterface, "ProvideXdgActivationToken", "s")) {
            ReplyEmpty(m);  // our windows need no activation token under X
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (WrongArguments(m, kItemInterface,
                           {"Activate", "ContextMenu", "SecondaryActivate", "Scroll", "ProvideXdgActivationToken"}))
            return DBUS_HANDLER_RESULT_HANDLED;
        return Answer(m, kItemXml);
    }

    void ChooseMenuId(dbus_int32_t id) {
        // The id must be from 1 to menu.size(); both callers have ruled out the root and unknown
        // ids. A dbusmenu click carries no position, so the event gets the point (0, 0).
        const MenuEntry& e = menu[static_cast<std::size_t>(id - 1)];
        if (shown && e.command != 0 && events.menu) events.menu(Point{0, 0}, e.command);
    }

    DBusHandlerResult OnMenu(DBusMessage* m) {
        // The same order as in OnItem: properties, then the methods by exact signature, then wrong
        // arguments, then Answer. Ids from the host are checked against the menu before they index
        // it.
        const DBusHandlerResult props =
            HandleProperties(m, kMenuInterface, &Impl::MenuProperty, kMenuProperties, std::size(kMenuProperties));
        if (props != DBUS_HANDLER_RESULT_NOT_YET_HANDLED) return props;
        DBusMessageIter in;
        if (Is(m, kMenuInterface, "GetLayout", "iias")) {
            d.dbus_message_iter_init(m, &in);
            const dbus_int32_t parent = Basic<dbus_int32_t>(&in);
            const dbus_int32_t depth = Basic<dbus_int32_t>(&in);
            const std::vector<std::string> names = Strings(&in);
            if (!AcceptMenuId(m, parent)) return DBUS_HANDLER_RESULT_HANDLED;
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out;
            d.dbus_message_iter_init_append(r, &out);
            // The revision and the layout after it are written in one go, so the number belongs to
            // exactly the menu that follows.
            d.dbus_message_iter_append_basic(&out, DBUS_TYPE_UINT32, &menuRevision);
            MenuLayout(&out, parent, depth, names);
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kMenuInterface, "GetGroupProperties", "aias")) {
            d.dbus_message_iter_init(m, &in);
            std::vector<dbus_int32_t> ids = Ints(&in);
            // Ints has left the iterator on the id array; without this step Strings would look for
            // names among the numbers.
            d.dbus_message_iter_next(&in);
            const std::vector<std::string> names = Strings(&in);
            // No ids means the whole menu. Counting up to and including menu.size() takes in the
            // root: three entries give the ids 0, 1, 2 and 3.
            if (ids.empty())
                for (std::size_t i = 0; i <= menu.size(); ++i) ids.push_back(static_cast<dbus_int32_t>(i));
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out, arr;
            d.dbus_message_iter_init_append(r, &out);
            d.dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "(ia{sv})", &arr);
            for (dbus_int32_t id : ids) {
                // The reply has no place to name bad ids, so they are left out and the rest is
                // still answered.
                if (!KnownMenuId(id)) continue;
                DBusMessageIter st;
                d.dbus_message_iter_open_container(&arr, DBUS_TYPE_STRUCT, nullptr, &st);
                d.dbus_message_iter_append_basic(&st, DBUS_TYPE_INT32, &id);
                MenuItemProperties(&st, id, names);
                d.dbus_message_iter_close_container(&arr, &st);
            }
            d.dbus_message_iter_close_container(&out, &arr);
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kMenuInterface, "GetProperty", "is")) {
            d.dbus_message_iter_init(m, &in);
            const dbus_int32_t id = Basic<dbus_int32_t>(&in);
            const std::string name = Str(&in);
            if (!AcceptMenuId(m, id)) return DBUS_HANDLER_RESULT_HANDLED;
            // Null for the root. Further down e is used for "label" alone, a name the test below
            // accepts only for an entry, so it is not null there.
            const MenuEntry* e = id == 0 ? nullptr : &menu[static_cast<std::size_t>(id - 1)];
            const bool separator = e && e->IsSeparator();
            // Has to offer the same names as MenuItemProperties: "children-display" for the root,
            // "type" and "visible" for a separator, and "label", "enabled" and "visible" for an
            // ordinary entry.
            const bool known = id == 0     ? name == "children-display"
                               : separator ? name == "type" || name == "visible"
                                           : name == "label" || name == "enabled" || name == "visible";
            if (!known) {
                ReplyError(m, DBUS_ERROR_INVALID_ARGS, "no such property");
                return DBUS_HANDLER_RESULT_HANDLED;
            }
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out;
            d.dbus_message_iter_init_append(r, &out);
            if (name == "children-display")
                VariantString(&out, "submenu");
            else if (name == "type")
                VariantString(&out, "separator");
            else if (name == "label")
                VariantString(&out, MenuLabel(e->caption));
            else
                VariantBool(&out, true);  // "enabled" or "visible"
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kMenuInterface, "Event", "isvu")) {
            d.dbus_message_iter_init(m, &in);
            const dbus_int32_t id = Basic<dbus_int32_t>(&in);
            const std::string event = Str(&in);
            if (!AcceptMenuId(m, id)) return DBUS_HANDLER_RESULT_HANDLED;
            // Answered before the choice is passed on, so the reply is queued whatever the event's
            // receiver does and however long it takes.
            ReplyEmpty(m);
            // Other events, such as a menu being opened or an entry hovered over, are acknowledged
            // and have no effect.
            if (event == "clicked" && id != 0) ChooseMenuId(id);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kMenuInterface, "EventGroup", "a(isvu)")) {
            d.dbus_message_iter_init(m, &in);
            DBusMessageIter arr;
            d.dbus_message_iter_recurse(&in, &arr);
            // Events are only collected while the message is read. If the reply then cannot be
            // made, nothing has been done yet, and the message can be delivered again without a
            // click counting twice.
            std::vector<dbus_int32_t> bad, clicked;
            while (d.dbus_message_iter_get_arg_type(&arr) == DBUS_TYPE_STRUCT) {
                DBusMessageIter st;
                d.dbus_message_iter_recurse(&arr, &st);
                // Reads the first two fields of each struct; the data and the timestamp are not
                // needed. The outer iterator steps over the whole struct, so the unread fields do
                // no harm.
                const dbus_int32_t id = Basic<dbus_int32_t>(&st);
                const std::string event = Str(&st);
                if (!KnownMenuId(id))
                    bad.push_back(id);
                else if (event == "clicked" && id != 0)
                    clicked.push_back(id);
                d.dbus_message_iter_next(&arr);
            }
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out, errs;
            d.dbus_message_iter_init_append(r, &out);
            d.dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &errs);
            for (dbus_int32_t id : bad) d.dbus_message_iter_append_basic(&errs, DBUS_TYPE_INT32, &id);
            d.dbus_message_iter_close_container(&out, &errs);
            Reply(m, r);
            // One choice a menu: the first click counts.
            if (!clicked.empty()) ChooseMenuId(clicked.front());
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kMenuInterface, "AboutToShow", "i")) {
            d.dbus_message_iter_init(m, &in);
            const dbus_int32_t id = Basic<dbus_int32_t>(&in);
            if (!AcceptMenuId(m, id)) return DBUS_HANDLER_RESULT_HANDLED;
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            // No update is ever needed at this point: SetMenu has already announced each change
            // through LayoutUpdated while the item was shown.
            const dbus_bool_t no = FALSE;
            DBusMessageIter out;
            d.dbus_message_iter_init_append(r, &out);
            d.dbus_message_iter_append_basic(&out, DBUS_TYPE_BOOLEAN, &no);
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (Is(m, kMenuInterface, "AboutToShowGroup", "ai")) {
            d.dbus_message_iter_init(m, &in);
            const std::vector<dbus_int32_t> ids = Ints(&in);
            DBusMessage* r = d.dbus_message_new_method_return(m);
            if (!r) return DBUS_HANDLER_RESULT_NEED_MEMORY;
            DBusMessageIter out, updates, errs;
            d.dbus_message_iter_init_append(r, &out);
            // The list of items needing an update stays empty, for the same reason as in
            // AboutToShow, but the signature needs it ahead of the list of unknown ids.
            d.dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &updates);
            d.dbus_message_iter_close_container(&out, &updates);
            d.dbus_message_iter_open_container(&out, DBUS_TYPE_ARRAY, "i", &errs);
            for (dbus_int32_t id : ids)
                if (!KnownMenuId(id)) d.dbus_message_iter_append_basic(&errs, DBUS_TYPE_INT32, &id);
            d.dbus_message_iter_close_container(&out, &errs);
            Reply(m, r);
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        if (WrongArguments(m, kMenuInterface,
                           {"GetLayout", "GetGroupProperties", "GetProperty", "Event", "EventGroup", "AboutToShow",
                            "AboutToShowGroup"}))
            return DBUS_HANDLER_RESULT_HANDLED;
        return Answer(m, kMenuXml);
    }

    DBusHandlerResult OnFilter(DBusMessage* m) {
        // libdbus makes this signal itself when the connection breaks; it does not come over the
        // bus. It is the one place where the object learns that it is dead.
        if (d.dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            // Remembered because the flags are cleared before the callback runs, so a receiver
            // that asks Shown or calls Show already sees the item as gone. A hidden item is lost
            // without notice.
            const bool wasShown = shown;
            dead = true;
            shown = false;
            nameOwned = false;
            if (wasShown && events.lost) events.lost();
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // The sender has to be the bus itself, since any peer can emit a signal with this name,
        // and the signature has to fit before the three strings are read.
        if (d.dbus_message_is_signal(m, DBUS_INTERFACE_DBUS, "NameOwnerChanged") &&
            d.dbus_message_has_sender(m, DBUS_SERVICE_DBUS) && d.dbus_message_has_signature(m, "sss")) {
            DBusMessageIter in;
            d.dbus_message_iter_init(m, &in);
            // The declarators are evaluated in order, which matches the order of the arguments:
            // name, old owner, new owner. An empty new owner means that the name has just been
            // given up.
            const std::string name = Str(&in), oldOwner = Str(&in), newOwner = Str(&in);
            // A watcher came, or came back after a restart: it knows nothing
            // of us yet.
            if (name == kWatcherName && !newOwner.empty() && shown) Register();
        }
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }

    // --- the loop's part
    static dbus_bool_t AddWatch(DBusWatch* w, void* self) {
        // User data is the Impl given in Open. TRUE reports success; FALSE would tell libdbus that
        // memory ran out.
        static_cast<Impl*>(self)->watches.push_back(w);
        return TRUE;
    }
    static void RemoveWatch(DBusWatch* w, void* self) {
        // The watch also leaves polled, as libdbus may free it after this call. OnPoll, which can
        // be running at that moment, works on a copy and checks it against this list.
        auto& list = static_cast<Impl*>(self)->watches;
        std::erase(list, w);
        std::erase(static_cast<Impl*>(self)->polled, w);
    }
    static void ToggleWatch(DBusWatch*, void*) {}  // enabled is read at each poll
    static dbus_bool_t AddTimeout(DBusTimeout* t, void* self) {
        auto* impl = static_cast<Impl*>(self);
        // The first due time counts from now. The interval is in milliseconds, like NowMs.
        impl->timeouts.push_back({t, NowMs() + static_cast<std::uint64_t>(impl->d.dbus_timeout_get_interval(t))});
        return TRUE;
    }
    static void RemoveTimeout(DBusTimeout* t, void* self) {
        std::erase_if(static_cast<Impl*>(self)->timeouts, [t](const Timeout& x) { return x.timeout == t; });
    }
    static void ToggleTimeout(DBusTimeout* t, void* self) {
        // Called when a timeout is switched on or off, and its interval may be new as well, so the
        // wait starts afresh. Whether it is enabled is asked at each use and not stored.
        auto* impl = static_cast<Impl*>(self);
        for (auto& x : impl->timeouts)
            if (x.timeout == t) x.due = NowMs() + static_cast<std::uint64_t>(impl->d.dbus_timeout_get_interval(t));
    }
    static DBusHandlerResult Filter(DBusConnection*, DBusMessage* m, void* self) {
        return static_cast<Impl*>(self)->OnFilter(m);
    }
    static DBusHandlerResult ItemMessage(DBusConnection*, DBusMessage* m, void* self) {
        return static_cast<Impl*>(self)->OnItem(m);
    }
    static DBusHandlerResult MenuMessage(DBusConnection*, DBusMessage* m, void* self) {
        return static_cast<Impl*>(self)->OnMenu(m);
    }

    void FireDueTimeouts() {
        // Works in two passes, because a handler may add or remove timeouts and so change the
        // vector. The first pass collects and sets the next due time without calling out; the
        // second looks each one up again before it is handled.
        const std::uint64_t now = NowMs();
        std::vector<DBusTimeout*> due;
        for (auto& t : timeouts)
            if (d.dbus_timeout_get_enabled(t.timeout) && t.due <= now) {
                due.push_back(t.timeout);
                // The next time counts from now and not from the missed one. With an interval of
                // 100, due at 1000 and noticed at 1350, it fires once and is next due at 1450,
                // with no burst to catch up.
                t.due = now + static_cast<std::uint64_t>(d.dbus_timeout_get_interval(t.timeout));
            }
        for (DBusTimeout* t : due)
            if (std::any_of(timeouts.begin(), timeouts.end(), [t](const Timeout& x) { return x.timeout == t; }))
                d.dbus_timeout_handle(t);
    }
};

StatusItem::StatusItem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

StatusItem::~StatusItem() {
    // impl_ outlives this body, which matters because closing makes libdbus call RemoveWatch and
    // RemoveTimeout on it.
    if (!impl_->conn) return;
    // Closing drops every name we own: the watcher forgets the item.
    impl_->d.dbus_connection_close(impl_->conn);
    // A private connection has to be closed before its last reference is dropped, so the two calls
    // must keep this order.
    impl_->d.dbus_connection_unref(impl_->conn);
}

std::unique_ptr<StatusItem> StatusItem::Open(StatusItemEvents events, std::string& error) {
    // Finds the bus, joins it, and sets up the handlers and the match rule. On failure it returns
    // null with error filled in. The item is not visible yet: Show claims the name and registers.
    const DBusCalls* d = LoadDBus(error);
    if (!d) return nullptr;
    // The session bus the environment names, or the per-user bus where the
    // session manager put one.  Never an autolaunched bus: that would start
    // a daemon nobody will use.
    std::string address;
    // An empty variable counts as unset and lets the per-user bus be tried. An address given here
    // is used as it stands, even if it turns out not to work.
    if (const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS"); env && *env) {
        address = env;
    } else if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
        const std::string path = std::string(run) + "/bus";
        // Only an existing socket is taken, so a missing one is reported as "there is no session
        // bus" and not as a failed connection.
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            // A path with characters the address syntax reserves is escaped.
            address = "unix:path=";
            // Letters, digits and the characters listed may stand as they are; others become a
            // percent sign and two hex digits, so "/tmp/a b/bus" turns into "/tmp/a%20b/bus".
            for (char c : path) {
                if (std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_/.\\*", c))
                    address += c;
                else {
                    // Room for the percent sign, two digits and the closing zero.
                    char hex[4];
                    std::snprintf(hex, sizeof hex, "%%%02x", static_cast<unsigned char>(c));
                    address += hex;
                }
            }
        }
    }
    if (address.empty()) {
        error = "there is no session bus";
        return nullptr;
    }

    auto impl = std::make_unique<Impl>(*d, std::move(events));
    DBusError err;
    d->dbus_error_init(&err);
    // Private, so that closing it is ours to do and other users of libdbus in the process are not
    // touched. A private connection does not introduce itself to the bus, which is why
    // dbus_bus_register follows; it waits for the answer.
    impl->conn = d->dbus_connection_open_private(address.c_str(), &err);
    if (!impl->conn || !d->dbus_bus_register(impl->conn, &err)) {
        error = std::string("cannot join the session bus: ") + (err.message ? err.message : "refused");
        d->dbus_error_free(&err);
        // Registration can fail on an open connection. No StatusItem exists yet whose destructor
        // would close it, and Impl has none of its own.
        if (impl->conn) {
            d->dbus_connection_close(impl->conn);
            d->dbus_connection_unref(impl->conn);
            impl->conn = nullptr;
        }
        return nullptr;
    }
    // With this flag on, libdbus would end the whole process when the bus goes away. OnFilter
    // deals with the loss instead.
    d->dbus_connection_set_exit_on_disconnect(impl->conn, FALSE);
    Impl* self = impl.get();
    // libdbus calls the add function at once for the watches it already has, so the list is filled
    // before the loop asks for descriptors the first time.
    d->dbus_connection_set_watch_functions(impl->conn, &Impl::AddWatch, &Impl::RemoveWatch, &Impl::ToggleWatch, self,
                                           nullptr);
    d->dbus_connection_set_timeout_functions(impl->conn, &Impl::AddTimeout, &Impl::RemoveTimeout, &Impl::ToggleTimeout,
                                             self, nullptr);
    d->dbus_connection_add_filter(impl->conn, &Impl::Filter, self, nullptr);
    // The second slot is the message handler; the first, for unregistering, can stay null because
    // the Impl is owned elsewhere.
    const DBusObjectPathVTable item{nullptr, &Impl::ItemMessage, nullptr, nullptr, nullptr, nullptr};
    const DBusObjectPathVTable menu{nullptr, &Impl::MenuMessage, nullptr, nullptr, nullptr, nullptr};
    d->dbus_connection_register_object_path(impl->conn, kItemPath, &item, self);
    d->dbus_connection_register_object_path(impl->conn, kMenuPath, &menu, self);
    // Sent without waiting for the answer; the bus handles it before our
    // first registration, so no watcher can come unseen in between.
    d->dbus_bus_add_match(impl->conn,
                          "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
                          "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
                          nullptr);
    // The form the status-notifier convention uses: process id, then a number within the process,
    // as in "org.kde.StatusNotifierItem-4321-1". The process id keeps two running copies of the
    // program apart.
    impl->busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    impl->pixmaps = ParseStatusPixmaps(wendrel_statusicon_argb, wendrel_statusicon_argb_size);
    return std::unique_ptr<StatusItem>(new StatusItem(std::move(impl)));
}

bool StatusItem::Show() {
    // Claims the bus name if needed, then registers with the watcher. Returns true even if no
    // watcher is running, since OnFilter registers again when one comes. False means the
    // connection is dead or the name was refused.
    Impl& i = *impl_;
    if (i.dead) return false;
    if (!i.nameOwned) {
        DBusError err;
        i.d.dbus_error_init(&err);
        // Waits for the bus to answer. Without the do-not-queue flag a name held by someone else
        // would leave us waiting in line for it instead of failing at once. An error gives -1,
        // which the test below refuses too.
        const int r = i.d.dbus_bus_request_name(i.conn, i.busName.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
        i.d.dbus_error_free(&err);
        if (r != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER && r != DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER) return false;
        i.nameOwned = true;
    }
    i.shown = true;
    // Comes after the name is owned, because the watcher and the hosts address the item by it.
    i.Register();
    return true;
}

void StatusItem::Hide() {
    Impl& i = *impl_;
    // Cleared first, so that calls still on their way have no effect, and also when there is no
    // name to release.
    i.shown = false;
    if (!i.nameOwned || i.dead) return;
    i.nameOwned = false;
    // Sent by hand because libdbus's own call for this would wait for the answer. The bus handles
    // messages in order, so a Show right after this asks for the name once it is free again.
    DBusMessage* m =
        i.d.dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ReleaseName");
    if (!m) return;
    DBusMessageIter it;
    i.d.dbus_message_iter_init_append(m, &it);
    i.String(&it, i.busName);
    i.d.dbus_message_set_no_reply(m, TRUE);
    i.Send(m);
}

bool StatusItem::Shown() const { return impl_->shown; }

void StatusItem::SetTip(const std::string& tip) {
    Impl& i = *impl_;
    // An unchanged tip sends nothing, so a caller may set it as often as it likes. A tip set while
    // hidden is stored and read by the host once the item is shown.
    if (tip == i.tip) return;
    i.tip = tip;
    // The signal carries no text: the host reads the ToolTip property again and gets the new tip
    // from ItemProperty.
    if (i.shown) i.Signal(kItemPath, kItemInterface, "NewToolTip");
}

void StatusItem::SetMenu(const std::vector<MenuEntry>& entries) {
    Impl& i = *impl_;
    // The sizes are compared first because this form of std::equal takes as many elements from the
    // second range as the first one has.
    const bool same = entries.size() == i.menu.size() &&
                      std::equal(entries.begin(), entries.end(), i.menu.begin(), [](const auto& a, const auto& b) {
                          return a.command == b.command && a.caption == b.caption;
                      });
    // An equal menu keeps its revision and sends no signal, so a host has no reason to rebuild a
    // menu that may be open.
    if (same) return;
    i.menu = entries;
    ++i.menuRevision;
    if (!i.shown) return;
    // LayoutUpdated has arguments, so Signal hands the message back unsent. Parent 0 in it says
    // that everything below the root may have changed.
    DBusMessage* m = nullptr;
    i.Signal(kMenuPath, kMenuInterface, "LayoutUpdated", &m);
    if (!m) return;
    DBusMessageIter it;
    i.d.dbus_message_iter_init_append(m, &it);
    const dbus_int32_t root = 0;
    i.d.dbus_message_iter_append_basic(&it, DBUS_TYPE_UINT32, &i.menuRevision);
    i.d.dbus_message_iter_append_basic(&it, DBUS_TYPE_INT32, &root);
    i.Send(m);
}

int StatusItem::PollFds(pollfd* fds) {
    Impl& i = *impl_;
    // Cleared even when the connection is dead, so OnPoll cannot match new results to old watches.
    // Entry k of polled belongs to fds[k], and the caller must leave that order alone. The array
    // needs room for kMaxFds entries.
    i.polled.clear();
    if (i.dead) return 0;  // a closed socket would wake every poll
    int n = 0;
    for (DBusWatch* w : i.watches) {
        // libdbus switches its write watch on only while it has something to send. The read and
        // write watches may share a descriptor, which then appears twice, and poll allows that.
        if (n == kMaxFds || !i.d.dbus_watch_get_enabled(w)) continue;
        const unsigned flags = i.d.dbus_watch_get_flags(w);
        short events = 0;
        if (flags & DBUS_WATCH_READABLE) events |= POLLIN;
        if (flags & DBUS_WATCH_WRITABLE) events |= POLLOUT;
        fds[n++] = {i.d.dbus_watch_get_unix_fd(w), events, 0};
        i.polled.push_back(w);
    }
    return n;
}

int StatusItem::TimeoutMs() {
    Impl& i = *impl_;
    const std::uint64_t now = NowMs();
    // -1 stands for no timeout at all, as poll understands it; 0 means that one is already due.
    int best = -1;
    for (const auto& t : i.timeouts) {
        if (!i.d.dbus_timeout_get_enabled(t.timeout)) continue;
        // With a due time of 5000 at 4700 this gives 300. The cap of 1048576 ms keeps the value
        // well within an int, and waking early does no harm, as FireDueTimeouts then finds nothing
        // due.
        const int ms = t.due <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(t.due - now, 1u << 20));
        if (best < 0 || ms < best) best = ms;
    }
    return best;
}

void StatusItem::OnPoll(const pollfd* fds, int count) {
    Impl& i = *impl_;
    // A copy, because handling a watch can make libdbus call RemoveWatch, which erases from
    // i.polled and would shift the entries away from their fds.
    const std::vector<DBusWatch*> polled = i.polled;
    for (int k = 0; k < count && static_cast<std::size_t>(k) < polled.size(); ++k) {
        if (fds[k].revents == 0) continue;
        DBusWatch* w = polled[static_cast<std::size_t>(k)];
        // Handling one watch may have removed another.
        if (std::find(i.watches.begin(), i.watches.end(), w) == i.watches.end()) continue;
        // Translates poll's bits into libdbus's. Errors and hang-ups are reported by poll without
        // being asked for, and passing them on is how libdbus notices a broken connection.
        unsigned flags = 0;
        if (fds[k].revents & POLLIN) flags |= DBUS_WATCH_READABLE;
        if (fds[k].revents & POLLOUT) flags |= DBUS_WATCH_WRITABLE;
        if (fds[k].revents & POLLERR) flags |= DBUS_WATCH_ERROR;
        if (fds[k].revents & POLLHUP) flags |= DBUS_WATCH_HANGUP;
        // This reads or writes the socket, but the messages read are only queued. Their handlers
        // run from DispatchOne.
        i.d.dbus_watch_handle(w, flags);
    }
    // Runs even if no descriptor was ready, so a wake-up caused by TimeoutMs alone still gets its
    // timeout handled.
    i.FireDueTimeouts();
}

bool StatusItem::DispatchOne() {
    Impl& i = *impl_;
    // Handles one message at most, so the loop can take other events in between. The caller has to
    // repeat until it gets false before it sleeps: messages already read from the socket no longer
    // make poll wake up.
    if (!i.conn || i.d.dbus_connection_get_dispatch_status(i.conn) != DBUS_DISPATCH_DATA_REMAINS) return false;
    i.d.dbus_connection_dispatch(i.conn);
    return true;
}

}  // namespace wendrel::plat::x11
