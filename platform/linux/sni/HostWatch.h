// Following, on the bus, whether a status-notifier host would show our
// item: who owns org.kde.StatusNotifierWatcher (NameOwnerChanged), and
// whether a host has registered with it (IsStatusNotifierHostRegistered,
// asked of each new watcher and again when it says a host came or went).
// Nothing blocks: each question goes out with the others and its answer is
// taken from the messages that come, matched by its serial, only the
// newest question's counting.
//
// Signals are taken only from the watcher we know (by its unique name): a
// peer that sends us a watcher's signal itself is not listened to.  A
// watcher that runs but will not say (an error other than "no such name")
// is taken to have a host: an item is what such a desktop most likely
// shows.
#pragma once

#include "platform/linux/sni/DBusLib.h"
#include "platform/linux/sni/HostPresence.h"

#include <cstdint>
#include <functional>
#include <string>

namespace wendrel::plat::sni {

class HostWatch {
public:
    // Queues a message to go out and lets go of it; its serial, 0 where it
    // could not go.
    using Send = std::function<std::uint32_t(DBusMessage*)>;
    // `changed` is called whenever Presence() changes.
    HostWatch(const DBusCalls& d, Send send, std::function<void()> changed)
        : d_(d), send_(std::move(send)), changed_(std::move(changed)) {}

    // The match rules that bring the bus's and the watcher's signals: each
    // is added before Start, so that nothing can change unseen between the
    // question and its answer.
    static constexpr const char* kMatchRules[] = {
        "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',"
        "member='NameOwnerChanged',arg0='org.kde.StatusNotifierWatcher'",
        "type='signal',sender='org.kde.StatusNotifierWatcher',interface='org.kde.StatusNotifierWatcher',"
        "member='StatusNotifierHostRegistered'",
        "type='signal',sender='org.kde.StatusNotifierWatcher',interface='org.kde.StatusNotifierWatcher',"
        "member='StatusNotifierHostUnregistered'",
        "type='signal',sender='org.kde.StatusNotifierWatcher',interface='org.freedesktop.DBus.Properties',"
        "member='PropertiesChanged',path='/StatusNotifierWatcher',arg0='org.kde.StatusNotifierWatcher'",
    };

    // Asks whoever owns the watcher's name whether a host is registered.
    void Start() { Ask(); }
    HostPresence Presence() const { return presence_; }

    // One message the bus brought: whatever it says of the watcher is
    // taken in.  True when a watcher has come (or another took its place):
    // it knows nothing of an item shown before.
    bool OnMessage(DBusMessage* m);
    // The bus has gone: no question will be answered.
    void Lost();

private:
    void Ask();
    void Set(HostPresence presence);
    void OnAnswer(DBusMessage* m);
    bool OnOwnerChanged(DBusMessage* m);
    void OnPropertiesChanged(DBusMessage* m);

    const DBusCalls& d_;
    Send send_;
    std::function<void()> changed_;
    HostPresence presence_ = HostPresence::Asking;
    std::uint32_t asked_ = 0;  // the serial of the question whose answer counts; 0 for none
    std::string watcher_;      // the watcher's unique name, once known
};

}  // namespace wendrel::plat::sni
