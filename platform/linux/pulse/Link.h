// One connection to the sound server: connecting without ever waiting, the
// handshake (our protocol version, the cookie, our credentials and our
// name), requests matched with their replies, and the events of a
// subscription.  It lives on the backend's one poll(): the loop asks for its
// descriptor, the events it waits for and its deadline, and hands back what
// poll saw.
//
// Every attempt on one server of the list (the name's lookup, the connect,
// the handshake) has kAttemptMs to become ready; then the next server is
// tried.  What we hold for a server is bounded whatever it does: at most
// kMaxAwaited replies awaited and OutQueue::kMaxBytes waiting to go out, a
// limited read at each poll, and frames no longer than servers accept.  A
// server that takes us to a limit is left, as one that went away.
//
// A connection that ends (refused, closed by the server, a packet that
// makes no sense, a limit reached, no server of the list ready in time)
// stays ended; its owner makes a new one when it next needs the server.
#pragma once

#include "platform/linux/Clock.h"
#include "platform/linux/Fd.h"
#include "platform/linux/pulse/HostLookup.h"
#include "platform/linux/pulse/OutQueue.h"
#include "platform/linux/pulse/Replies.h"
#include "platform/linux/pulse/Servers.h"
#include "platform/linux/pulse/Wire.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace wendrel::pulse {

// Milliseconds on a monotonic clock; tests give a virtual one.
using Clock = std::function<std::uint64_t()>;

class Link {
public:
    struct Events {
        std::function<void()> ready;  // the handshake is done: requests may go
        std::function<void()> ended;  // nothing more will come; the replies still awaited never will
        std::function<void(const SubscribeEvent&)> event;  // from the subscription
    };
    // ok false: the server refused the request; body then holds its error.
    // Otherwise body is read with the reply's parser (Replies.h).
    using Reply = std::function<void(bool ok, PacketReader& body)>;

    enum class State { Connecting, Greeting, Ready, Ended };

    // How long one server of the list has to become ready.
    static constexpr std::uint64_t kAttemptMs = 2000;
    // Our own requests in flight are a handful; more means the server has
    // stopped answering while something kept asking.
    static constexpr std::size_t kMaxAwaited = 32;
    // What one poll reads at most, so that a server that floods us is read
    // a piece at a time between the loop's other work.
    static constexpr std::size_t kMaxReadPerPoll = 64 * 1024;

    explicit Link(Events events, Clock clock = plat::MonotonicMs, Resolver resolve = {});
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Tries the servers in order until one becomes ready; ends when none
    // does.  Returns at once: a connection still under way completes in the
    // loop's polls, or moves on at its deadline.
    void Connect(ServerChoice choice);
    State GetState() const { return state_; }

    // Sends a request on a ready connection, with the next Flush; the reply
    // comes to the handler.  A request on a connection that is not ready is
    // dropped.  SendAhead puts it before every request not yet begun on the
    // socket.
    void Send(PacketWriter& request, Reply reply);
    void SendAhead(PacketWriter& request, Reply reply);
    // Writes what the socket takes of the requests sent so far; the rest
    // goes when poll says the socket has room.
    void Flush();

    // For the loop's poll(): -1 while there is nothing to watch.
    int PollFd() const;
    short PollEvents() const;
    void OnPoll(short revents);
    // When the attempt under way is given up (kNoDeadline while ready,
    // ended, or with nothing under way), and giving it up once that has
    // come: true when it did.  The clock is read only while there is one.
    std::uint64_t Deadline() const;
    bool HandleDue();

private:
    void TryNext();
    bool StartConnect(const ServerAddress& a);
    void DropAttempt();
    void Connected();
    void Greet();
    void OnAuthorized(bool ok, PacketReader& body);
    void End();
    void Receive();
    void Dispatch(const std::uint8_t* data, std::size_t size);
    void Queue(PacketWriter& request, Reply reply, bool ahead);
    void OnLookupDone();

    Events events_;
    Clock clock_;
    Resolver resolve_;
    State state_ = State::Connecting;
    ServerChoice choice_;
    std::size_t next_ = 0;  // the next server of choice_ to try
    bool local_ = false;    // a Unix socket: our credentials go with the greeting
    plat::Fd socket_;
    bool connectPending_ = false;
    bool credentialsSent_ = false;
    std::unique_ptr<HostLookup> lookup_;  // a host name being looked up
    std::uint64_t due_ = plat::kNoDeadline;
    std::uint32_t nextTag_ = 0;
    std::deque<std::pair<std::uint32_t, Reply>> awaited_;
    OutQueue out_;
    std::vector<std::uint8_t> in_;
};

}  // namespace wendrel::pulse
