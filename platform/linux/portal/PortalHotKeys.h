// The hot keys of a Wayland session: the desktop portal's global shortcuts
// (GlobalShortcuts.h) on a session-bus connection of their own, or X grabs
// where there is no bus to ask.  libdbus is loaded, and the bus joined, at
// the first grab: an X11 session never comes here.
//
// The connection is a part of the program's one poll(), as the status
// notifier item's is: its descriptors, libdbus's deadlines and the
// client's own, and one message dispatched at a time.
#pragma once

#include "platform/linux/MessagePort.h"
#include "platform/linux/portal/GlobalShortcuts.h"
#include "platform/linux/sni/DBusLib.h"

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace wendrel::plat::portal {

class PortalHotKeys final : private BusLink {
public:
    PortalHotKeys(lnx::MessagePort& port, KeyGrabs x, std::function<RepeatRate()> repeatRate)
        : port_(port), x_(std::move(x)), repeatRate_(std::move(repeatRate)) {}
    // The session is closed, and the Close written, before the bus goes.
    ~PortalHotKeys();
    PortalHotKeys(const PortalHotKeys&) = delete;
    PortalHotKeys& operator=(const PortalHotKeys&) = delete;

    bool Grab(Handle window, std::int32_t id, std::uint32_t modifiers, std::uint32_t key);
    bool Release(Handle window, std::int32_t id);

    // The loop's part, while there is a connection.
    static constexpr int kMaxFds = 4;
    int PollFds(pollfd* fds, int room);
    void OnPoll(const pollfd* fds, int count);
    std::uint64_t Deadline() const;
    bool DispatchOne();
    bool HandleDue();

private:
    bool Open();
    std::uint32_t Send(DBusMessage* m) override;
    std::string UniqueName() const override;
    static DBusHandlerResult Filter(DBusConnection*, DBusMessage* m, void* self);

    lnx::MessagePort& port_;
    KeyGrabs x_;
    std::function<RepeatRate()> repeatRate_;
    bool tried_ = false;
    bool dead_ = false;  // the bus ended: its closed socket would wake every poll
    const sni::DBusCalls* d_ = nullptr;
    std::unique_ptr<sni::BusConnection> bus_;
    std::unique_ptr<GlobalShortcuts> client_;  // after the bus: it goes first
};

}  // namespace wendrel::plat::portal
