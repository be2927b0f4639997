// The host name lookup (see HostLookup.h).
#include "platform/linux/pulse/HostLookup.h"

#include "platform/linux/Fd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace wendrel::pulse {

// Owned jointly by the lookup and its thread: a lookup given up before the
// answer leaves the thread the pipe to write to and the place to put the
// answer, freed when it is done.
struct HostLookup::Shared {
    // Both ends live here, so the read end is still open when the thread of an abandoned lookup
    // writes; a pipe without a reader would raise SIGPIPE.
    plat::Fd readEnd, writeEnd;
    ServerAddress named;
    Resolver resolve;
    std::vector<ServerAddress> found;  // written by the thread before done
    // Until this is true, found belongs to the thread alone.
    std::atomic<bool> done{false};
};

std::vector<ServerAddress> ResolveWithSystem(const ServerAddress& named) {
    addrinfo hints{};
    hints.ai_family = named.kind == ServerAddress::Kind::Tcp4   ? AF_INET
                      : named.kind == ServerAddress::Kind::Tcp6 ? AF_INET6
                                                                : AF_UNSPEC;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    std::vector<ServerAddress> found;
    if (getaddrinfo(named.where.c_str(), nullptr, &hints, &result) != 0) return found;
    for (const addrinfo* ai = result; ai; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {};
        const void* raw = ai->ai_family == AF_INET6
                              ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(ai->ai_addr)->sin6_addr)
                              : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr);
        if (!inet_ntop(ai->ai_family, raw, text, sizeof text)) continue;
        // No service was given to getaddrinfo, so the port comes from the named server.
        found.push_back(
            {ai->ai_family == AF_INET6 ? ServerAddress::Kind::Tcp6 : ServerAddress::Kind::Tcp4, text, named.port});
    }
    freeaddrinfo(result);
    return found;
}

HostLookup::HostLookup(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

// Drops one share of the state without joining; the detached thread may still hold the other.
HostLookup::~HostLookup() = default;

std::unique_ptr<HostLookup> HostLookup::Start(const ServerAddress& named, Resolver resolve) {
    auto shared = std::make_shared<Shared>();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    shared->readEnd = plat::Fd(fds[0]);
    shared->writeEnd = plat::Fd(fds[1]);
    shared->named = named;
    // An empty resolver means the system's.
    shared->resolve = resolve ? std::move(resolve) : Resolver(ResolveWithSystem);
    try {
        // The lambda holds its own shared_ptr, which keeps the state alive however early the
        // HostLookup goes.
        std::thread([shared] {
            // An exception leaving a thread's function would end the whole program.
            try {
                shared->found = shared->resolve(shared->named);
            } catch (...) {
                shared->found.clear();  // a resolver that fails knows no address
            }
            // The order matters: found is filled, done is released, and only then is the byte
            // written, so a loop woken by the pipe finds the result ready.
            shared->done.store(true, std::memory_order_release);
            const char byte = 0;
            [[maybe_unused]] const auto n = write(shared->writeEnd.get(), &byte, 1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started; the pipe goes with shared.
        return nullptr;
    }
    return std::unique_ptr<HostLookup>(new HostLookup(std::move(shared)));
}

int HostLookup::PollFd() const { return shared_->readEnd.get(); }

// The acquire pairs with the thread's release, making found visible here. Nullopt means not done
// yet, while an empty list means done with no address. The byte is not read, so PollFd stays
// readable until the lookup is dropped.
std::optional<std::vector<ServerAddress>> HostLookup::Result() const {
    if (!shared_->done.load(std::memory_order_acquire)) return std::nullopt;
    return shared_->found;
}

}  // namespace wendrel::pulse
