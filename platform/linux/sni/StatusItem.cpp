// The status-notifier item: its bus name, its registration with the
// watcher, and its methods and properties as tables (DBusObject.h), one
// function each.  A host's call is answered whether or not the item shows,
// but acts only while it does.
#include "platform/linux/sni/StatusItem.h"

#include "platform/PictureSource.h"
#include "platform/linux/sni/DBusLib.h"
#include "platform/linux/sni/DBusObject.h"
#include "platform/linux/sni/HostWatch.h"
#include "platform/linux/sni/Pixmaps.h"
#include "platform/linux/sni/StatusMenu.h"

#include <unistd.h>

#include <cctype>
#include <utility>

namespace wendrel::plat::sni {

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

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

}  // namespace

struct StatusItem::Impl {
    const DBusCalls& d;
    StatusItemEvents events;
    std::string busName;
    bool nameOwned = false;
    bool shown = false;
    bool dead = false;
    std::string tipTitle, tipText;
    IconImage icon;
    // Each look's pixmaps, drawn when a host first asks for them: a look
    // shown and changed again before any host asked (the stored one at
    // start-up) costs no drawing at all.
    mutable KeptPixmaps pixmaps;
    StatusMenu menu;
    DBusObject object;
    HostWatch watch;
    // Last, so that it closes first: no call can reach the objects above
    // once they are going.
    std::unique_ptr<BusConnection> bus;

    Impl(const DBusCalls& calls, StatusItemEvents ev);

    void Register() {
        DBusMessage* m = d.dbus_message_new_method_call(kWatcherName, "/StatusNotifierWatcher", kWatcherName,
                                                        "RegisterStatusNotifierItem");
        if (!m) return;
        DBusMessageIter it;
        d.dbus_message_iter_init_append(m, &it);
        DBusWriter(d, &it).String(busName);
        // No watcher starts because of us, and no answer is waited for: a
        // missing watcher is told by its NameOwnerChanged when it comes.
        d.dbus_message_set_auto_start(m, FALSE);
        d.dbus_message_set_no_reply(m, TRUE);
        bus->Send(m);
    }

    // --- the methods
    Point At(DBusCall& call) {
        const std::int32_t x = call.Args().Int32();
        return Point{x, call.Args().Int32()};
    }
    void Activate(DBusCall& call) {
        const Point at = At(call);
        if (shown && events.activate) events.activate(at);
    }
    void ContextMenu(DBusCall& call) {
        const Point at = At(call);
        if (shown && events.menu) events.menu(at, 0);
    }
    void SecondaryActivate(DBusCall& call) {
        const Point at = At(call);
        if (shown && events.secondaryActivate) events.secondaryActivate(at);
    }
    void Scroll(DBusCall& call) {
        const std::int32_t delta = call.Args().Int32();
        std::string orientation = call.Args().String();
        for (char& c : orientation) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // A 0 is news too: how one host says a touchpad turned a little down.
        if (shown && orientation == "vertical" && events.scroll) events.scroll(delta);
    }
    void ProvideXdgActivationToken(DBusCall&) {}  // our windows need no activation token under X

    // --- the properties
    void Category(DBusWriter& out) const { out.String("Hardware"); }
    void Id(DBusWriter& out) const { out.String("wendrel"); }
    void Title(DBusWriter& out) const { out.String("Wendrel"); }
    void Status(DBusWriter& out) const { out.String("Active"); }
    void WindowId(DBusWriter& out) const { out.Int32(0); }
    void NoName(DBusWriter& out) const { out.String(""); }  // of an icon, a theme path, a movie
    void IconPixmap(DBusWriter& out) const { Pixmaps(out, true); }
    void NoPixmap(DBusWriter& out) const { Pixmaps(out, false); }  // the overlay's and attention's
    void ToolTip(DBusWriter& out) const {
        out.Struct([&](DBusWriter& t) {
            t.String("");  // icon name
            Pixmaps(t, false);
            t.String(tipTitle);
            t.String(tipText);
        });
    }
    void ItemIsMenu(DBusWriter& out) const { out.Bool(false); }
    void Menu(DBusWriter& out) const { out.ObjectPath(StatusMenu::kPath); }
    void Pixmaps(DBusWriter& out, bool withPictures) const {
        out.Array("(iiay)", [&](DBusWriter& a) {
            if (!withPictures) return;
            for (const StatusPixmap& p : pixmaps.Of(icon))
                a.Struct([&](DBusWriter& s) {
                    s.Int32(p.width);
                    s.Int32(p.height);
                    s.Bytes(p.argb.data(), p.argb.size());
                });
        });
    }

    static const DBusObject::Method kMethods[];
    static const DBusObject::Property kProperties[];

    // --- what the bus itself says
    DBusHandlerResult OnFilter(DBusMessage* m) {
        if (d.dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) {
            dead = true;
            shown = false;
            nameOwned = false;
            watch.Lost();
            return DBUS_HANDLER_RESULT_HANDLED;
        }
        // A watcher came, or came back after a restart: it knows nothing of
        // us yet.
        if (watch.OnMessage(m) && shown) Register();
        return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
    }
    static DBusHandlerResult Filter(DBusConnection*, DBusMessage* m, void* self) {
        return static_cast<Impl*>(self)->OnFilter(m);
    }
};

const DBusObject::Method StatusItem::Impl::kMethods[] = {
    {"Activate", "ii", DBusMethod<&Impl::Activate>},
    {"ContextMenu", "ii", DBusMethod<&Impl::ContextMenu>},
    {"SecondaryActivate", "ii", DBusMethod<&Impl::SecondaryActivate>},
    {"Scroll", "is", DBusMethod<&Impl::Scroll>},
    {"ProvideXdgActivationToken", "s", DBusMethod<&Impl::ProvideXdgActivationToken>},
};

const DBusObject::Property StatusItem::Impl::kProperties[] = {
    {"Category", "s", DBusGetter<&Impl::Category>},
    {"Id", "s", DBusGetter<&Impl::Id>},
    {"Title", "s", DBusGetter<&Impl::Title>},
    {"Status", "s", DBusGetter<&Impl::Status>},
    {"WindowId", "i", DBusGetter<&Impl::WindowId>},
    {"IconName", "s", DBusGetter<&Impl::NoName>},
    {"IconPixmap", "a(iiay)", DBusGetter<&Impl::IconPixmap>},
    {"OverlayIconName", "s", DBusGetter<&Impl::NoName>},
    {"OverlayIconPixmap", "a(iiay)", DBusGetter<&Impl::NoPixmap>},
    {"AttentionIconName", "s", DBusGetter<&Impl::NoName>},
    {"AttentionIconPixmap", "a(iiay)", DBusGetter<&Impl::NoPixmap>},
    {"AttentionMovieName", "s", DBusGetter<&Impl::NoName>},
    {"ToolTip", "(sa(iiay)ss)", DBusGetter<&Impl::ToolTip>},
    {"ItemIsMenu", "b", DBusGetter<&Impl::ItemIsMenu>},
    {"Menu", "o", DBusGetter<&Impl::Menu>},
    {"IconThemePath", "s", DBusGetter<&Impl::NoName>},
};

StatusItem::Impl::Impl(const DBusCalls& calls, StatusItemEvents ev)
    : d(calls),
      events(std::move(ev)),
      menu(calls,
           [this](std::uint32_t command) {
               if (shown && events.menu) events.menu(Point{0, 0}, command);
           }),
      object(calls, kItemInterface, kItemXml, kMethods, kProperties, this),
      watch(
          calls, [this](DBusMessage* m) { return bus->Send(m); },
          [this] {
              if (events.hostChanged) events.hostChanged();
          }) {}

StatusItem::StatusItem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

StatusItem::~StatusItem() = default;  // closing the connection drops our name: the watcher forgets the item

std::unique_ptr<StatusItem> StatusItem::Open(StatusItemEvents events, std::string& error) {
    const DBusCalls* d = LoadDBus(error);
    if (!d) return nullptr;
    const std::string address = SessionBusAddress();
    if (address.empty()) {
        error = "there is no session bus";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(*d, std::move(events));
    impl->bus = BusConnection::Open(*d, address, error);
    if (!impl->bus) return nullptr;
    DBusConnection* conn = impl->bus->get();
    d->dbus_connection_add_filter(conn, &Impl::Filter, impl.get(), nullptr);
    impl->object.Register(conn, kItemPath);
    impl->menu.Register(conn);
    // Sent without waiting for the answers; the bus handles them before the
    // question, so no watcher can come unseen in between.
    for (const char* rule : HostWatch::kMatchRules) d->dbus_bus_add_match(conn, rule, nullptr);
    impl->watch.Start();
    impl->busName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    return std::unique_ptr<StatusItem>(new StatusItem(std::move(impl)));
}

bool StatusItem::Show() {
    Impl& i = *impl_;
    if (i.dead) return false;
    if (!i.nameOwned) {
        DBusError err;
        i.d.dbus_error_init(&err);
        const int r = i.d.dbus_bus_request_name(i.bus->get(), i.busName.c_str(), DBUS_NAME_FLAG_DO_NOT_QUEUE, &err);
        i.d.dbus_error_free(&err);
        if (r != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER && r != DBUS_REQUEST_NAME_REPLY_ALREADY_OWNER) return false;
        i.nameOwned = true;
    }
    i.shown = true;
    i.Register();
    return true;
}

void StatusItem::Hide() {
    Impl& i = *impl_;
    i.shown = false;
    if (!i.nameOwned || i.dead) return;
    i.nameOwned = false;
    DBusMessage* m =
        i.d.dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "ReleaseName");
    if (!m) return;
    DBusMessageIter it;
    i.d.dbus_message_iter_init_append(m, &it);
    DBusWriter(i.d, &it).String(i.busName);
    i.d.dbus_message_set_no_reply(m, TRUE);
    i.bus->Send(m);
}

bool StatusItem::Shown() const { return impl_->shown; }

HostPresence StatusItem::Presence() const { return impl_->watch.Presence(); }

void StatusItem::SetTip(const std::string& title, const std::string& text) {
    Impl& i = *impl_;
    if (title == i.tipTitle && text == i.tipText) return;
    i.tipTitle = title;
    i.tipText = text;
    if (i.shown) i.bus->Send(i.d.dbus_message_new_signal(kItemPath, kItemInterface, "NewToolTip"));
}

void StatusItem::SetIcon(const IconImage& icon) {
    Impl& i = *impl_;
    // The same look again: nothing to draw or tell.  Another is drawn when
    // the host, told by NewIcon, asks for it.
    if (SameLook(icon, i.icon)) return;
    i.icon = icon;
    if (i.shown) i.bus->Send(i.d.dbus_message_new_signal(kItemPath, kItemInterface, "NewIcon"));
}

void StatusItem::SetMenu(const std::vector<MenuEntry>& entries) {
    Impl& i = *impl_;
    if (i.menu.Set(entries) && i.shown) i.bus->Send(i.menu.LayoutUpdated());
}

int StatusItem::PollFds(pollfd* fds) {
    // Once the bus is gone its closed socket would wake every poll.
    return impl_->bus->PollFds(fds, impl_->dead ? 0 : kMaxFds);
}

std::uint64_t StatusItem::Deadline() const { return impl_->bus->Deadline(); }

void StatusItem::OnPoll(const pollfd* fds, int count) { impl_->bus->OnPoll(fds, count); }

bool StatusItem::DispatchOne() { return impl_->bus->DispatchOne(); }

}  // namespace wendrel::plat::sni
