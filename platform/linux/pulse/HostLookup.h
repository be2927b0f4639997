// A server's host name looked up on a thread of its own, so that a slow or
// silent name server holds nothing up; the thread says it is done through a
// pipe the loop polls.  The lookup may be given up at any time without
// waiting: the thread then finishes alone, with state of its own.
#pragma once

#include "platform/linux/pulse/Servers.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace wendrel::pulse {

// The numeric addresses a named one stands for (none when the name is not
// known).  Runs on the lookup's thread; tests give their own.
using Resolver = std::function<std::vector<ServerAddress>(const ServerAddress& named)>;

// The system's resolver (getaddrinfo), each address with the named port.
std::vector<ServerAddress> ResolveWithSystem(const ServerAddress& named);

class HostLookup {
public:
    // Starts the lookup; null when no thread or pipe can be had.
    static std::unique_ptr<HostLookup> Start(const ServerAddress& named, Resolver resolve);
    ~HostLookup();
    HostLookup(const HostLookup&) = delete;
    HostLookup& operator=(const HostLookup&) = delete;

    // Readable once the lookup is done.
    int PollFd() const;
    // The addresses found, once the lookup is done; none before.
    std::optional<std::vector<ServerAddress>> Result() const;

private:
    struct Shared;
    explicit HostLookup(std::shared_ptr<Shared> shared);
    std::shared_ptr<Shared> shared_;
};

}  // namespace wendrel::pulse
