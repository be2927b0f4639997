// Which sound server to talk to, and the cookie that lets us, found the
// way every client of the desktop's server finds them: the PULSE_SERVER and
// PULSE_COOKIE variables, client.conf, the X root window's properties in a
// session forwarded over SSH, and otherwise the user's own socket and then
// the system-wide one.
#pragma once

#include "platform/linux/pulse/Wire.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendrel::pulse {

struct ServerAddress {
    enum class Kind : std::uint8_t { Unix, Tcp4, Tcp6, Tcp };
    Kind kind = Kind::Unix;
    std::string where;  // the socket's path, or the host's name or address
    std::uint16_t port = kDefaultPort;
    friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

// One entry of a server list: "/path", "unix:/path", "tcp:host[:port]",
// "tcp4:", "tcp6:[address][:port]" or a bare "host[:port]", optionally
// behind "{machine id}".  None for an entry that is malformed or meant for
// another machine.
std::optional<ServerAddress> ParseServer(std::string_view entry, std::string_view machineId);

using Cookie = std::array<std::uint8_t, kCookieSize>;

struct ServerChoice {
    std::vector<ServerAddress> servers;  // to be tried in this order
    Cookie cookie{};                     // zeros when there is none
};

// What the choice reads from the system; tests give their own.
struct ServerLookup {
    std::function<std::optional<std::string>(const char* name)> env;
    // A file's bytes, at most max of them; none when it cannot be read.
    std::function<std::optional<std::string>(const std::string& path, std::size_t max)> readFile;
    // The names in a folder (files or not, in any order).
    std::function<std::vector<std::string>(const std::string& folder)> listFolder;
    // A string property of the X root window; none without one.
    std::function<std::optional<std::string>(const char* name)> rootProperty;
};

ServerChoice ChooseServers(const ServerLookup& lookup);

// The lookup of the running process: its environment, its files and the X
// root window through the given reader.
ServerLookup SystemLookup(std::function<std::optional<std::string>(const char* name)> rootProperty);

}  // namespace wendrel::pulse
