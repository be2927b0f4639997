// The portal's hot keys on their own bus connection (see PortalHotKeys.h).
#include "platform/linux/portal/PortalHotKeys.h"

#include "platform/linux/Clock.h"

#include <algorithm>
#include <cstdio>

namespace wendrel::plat::portal {

PortalHotKeys::~PortalHotKeys() {
    // The client goes first because its parting messages still pass through Send, which needs the
    // bus. No loop turn follows to write them, so the flush does, blocking until they are out.
    client_.reset();
    if (bus_ && !dead_) d_->dbus_connection_flush(bus_->get());
}

bool PortalHotKeys::Open() {
    // Set before anything can fail, so the bus is tried once: after a failure, later grabs go
    // straight to X.
    tried_ = true;
    // No session bus, no library to load.
    const std::string address = sni::SessionBusAddress();
    std::string error;
    if (!address.empty()) d_ = sni::LoadDBus(error);
    if (d_) bus_ = sni::BusConnection::Open(*d_, address, error);
    if (!bus_) return false;
    // The filter keeps a bare pointer to this object, which therefore must stay where it is while
    // the connection lives.
    d_->dbus_connection_add_filter(bus_->get(), &Filter, this, nullptr);
    ShortcutsEnv env{MonotonicMs, repeatRate_,
                     [](const std::string& line) { std::fprintf(stderr, "wendrel: %s\n", line.c_str()); }};
    client_ = std::make_unique<GlobalShortcuts>(*d_, static_cast<BusLink&>(*this), x_, port_, std::move(env));
    return true;
}

bool PortalHotKeys::Grab(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key) {
    if (!tried_) Open();
    // No bus to ask: X as in any session.
    if (!client_) return x_.grab(window, id, modifiers, key);
    return client_->Grab(window, id, modifiers, key);
}

bool PortalHotKeys::Release(Handle window, std::int32_t id) {
    // Unlike Grab, this never opens the bus: before the first grab there is nothing to release on
    // the portal.
    return client_ ? client_->Release(window, id) : x_.release(window, id);
}

std::uint32_t PortalHotKeys::Send(DBusMessage* m) {
    dbus_uint32_t serial = 0;
    if (!d_->dbus_connection_send(bus_->get(), m, &serial)) serial = 0;
    // The caller's reference is given up whether or not the send worked; a queued message is kept
    // alive by libdbus's own.
    d_->dbus_message_unref(m);
    return serial;
}

std::string PortalHotKeys::UniqueName() const {
    const char* name = d_->dbus_bus_get_unique_name(bus_->get());
    return name ? name : "";
}

DBusHandlerResult PortalHotKeys::Filter(DBusConnection*, DBusMessage* m, void* self) {
    auto* keys = static_cast<PortalHotKeys*>(self);
    // Marked before the client sees the message, so polling and dispatching stop from here on.
    if (keys->d_->dbus_message_is_signal(m, DBUS_INTERFACE_LOCAL, "Disconnected")) keys->dead_ = true;
    const bool ours = keys->client_ && keys->client_->OnMessage(m);
    return ours ? DBUS_HANDLER_RESULT_HANDLED : DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
}

int PortalHotKeys::PollFds(pollfd* fds, int room) {
    // Too little room yields no descriptors at all, not a part of them: with room 3 the answer is
    // 0.
    if (!bus_ || dead_ || room < kMaxFds) return 0;
    return bus_->PollFds(fds, kMaxFds);
}

void PortalHotKeys::OnPoll(const pollfd* fds, int count) {
    if (bus_) bus_->OnPoll(fds, count);
}

std::uint64_t PortalHotKeys::Deadline() const {
    if (!client_) return kNoDeadline;
    // A client exists only where a bus does, so the pointer needs no check. After the bus has
    // ended, the client's own deadlines still count.
    return std::min(client_->Deadline(), dead_ ? kNoDeadline : bus_->Deadline());
}

bool PortalHotKeys::DispatchOne() { return bus_ && !dead_ && bus_->DispatchOne(); }

bool PortalHotKeys::HandleDue() { return client_ && client_->HandleDue(); }

}  // namespace wendrel::plat::portal
