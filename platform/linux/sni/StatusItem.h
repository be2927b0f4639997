// The tray icon as a StatusNotifierItem on the session bus, for desktops
// whose panels show no XEmbed icons: the item (org.kde.StatusNotifierItem)
// at /StatusNotifierItem, its menu (com.canonical.dbusmenu, StatusMenu.h) at
// /MenuBar, registered with org.kde.StatusNotifierWatcher and registered
// again whenever a watcher (re)appears.  From the moment the bus is joined
// it follows whether a host would show the item (HostWatch.h), shown or
// not, so that the backend can choose where the icon goes.
//
// libdbus-1 is loaded the first time the bus is asked (DBusLib.h), so a
// program docked in a tray that passes it the pointer never maps it.  The connection joins the
// program's one poll(): the loop asks for its descriptors and the deadline
// of libdbus's own timeouts (there are none while idle: every call we make
// is sent without waiting for its answer, except the bus's Hello and
// RequestName at connection time).
#pragma once

#include "platform/Platform.h"
#include "platform/linux/Clock.h"
#include "platform/linux/sni/HostPresence.h"

#include <poll.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace wendrel::plat::sni {

// What the hosts ask, handed to the backend.  Points are the host's, or
// (0, 0) where it gave none.
struct StatusItemEvents {
    std::function<void(Point)> activate;
    std::function<void(Point)> secondaryActivate;  // hosts send it for a middle click
    // command: the entry chosen in the host's own menu, 0 for "show ours".
    std::function<void(Point, std::uint32_t command)> menu;
    // A vertical turn, as the host counts it (HostWheel.h reads it).
    std::function<void(std::int32_t delta)> scroll;
    // Presence() changed; NoBus when the bus itself ended, and the item
    // with it.
    std::function<void()> hostChanged;
};

class StatusItem {
public:
    // Null with a reason where there is no libdbus-1 or no session bus.
    // Asks at once whether a host would show an item: Presence() is
    // Asking until the answer comes.
    static std::unique_ptr<StatusItem> Open(StatusItemEvents events, std::string& error);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // Owns the item's bus name and registers it with the watcher if one
    // runs (else when one appears).  False if the name cannot be had.
    bool Show();
    // Releases the name: the watcher drops the item.  The connection stays,
    // ready for the next Show.
    void Hide();
    bool Shown() const;
    // Whether a host would show the item, as the bus last told.
    HostPresence Presence() const;
    // The tooltip's title and the text under it; NewToolTip when they change.
    void SetTip(const std::string& title, const std::string& text);
    // The pictures IconPixmap offers: the icon drawn at each of its sizes.
    void SetIcon(const IconImage& icon);
    void SetMenu(const std::vector<MenuEntry>& entries);

    // The loop's part: descriptors to poll (at most kMaxFds), the time
    // (MonotonicMs) when libdbus's next timeout is due (kNoDeadline: none),
    // what poll saw, and dispatching one queued message at a time (true
    // when it did).
    static constexpr int kMaxFds = 4;
    int PollFds(pollfd* fds);
    std::uint64_t Deadline() const;
    void OnPoll(const pollfd* fds, int count);
    bool DispatchOne();

    struct Impl;

private:
    explicit StatusItem(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace wendrel::plat::sni
