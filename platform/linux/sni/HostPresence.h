// Whether a status-notifier item of ours would be seen: what the session
// bus says of the watcher and of the hosts registered with it.
#pragma once

#include <cstdint>

namespace wendrel::plat::sni {

enum class HostPresence : std::uint8_t {
    Asking,     // not known yet: the watcher has been asked
    NoBus,      // no libdbus, no session bus, or the bus has gone
    NoWatcher,  // nobody owns org.kde.StatusNotifierWatcher
    NoHost,     // a watcher runs, and says no host has registered with it
    Host,       // a watcher runs with a host: an item shows
};

}  // namespace wendrel::plat::sni
