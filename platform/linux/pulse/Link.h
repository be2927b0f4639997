// One connection to the sound server: connecting without ever waiting, the
// handshake (our protocol version, the cookie, our credentials and our
// name), requests matched with their replies, and the events of a
// subscription.  It lives on the backend's one poll(): the loop asks for its
// descriptor and the events it waits for, and hands back what poll saw.
//
// A connection that ends (refused, closed by the server, a packet that
// makes no sense) stays ended; its owner makes a new one when it next
// needs the server.
#pragma once

#include "platform/linux/Fd.h"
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

    explicit Link(Events events);
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Tries the servers in order until one takes the connection; ends when
    // none does.  Returns at once: a connection still under way completes
    // in the loop's polls.
    void Connect(ServerChoice choice);
    State GetState() const { return state_; }

    // Sends a request on a ready connection, with the next Flush; the reply
    // comes to the handler.  A request on a connection that is not ready is
    // dropped.
    void Send(PacketWriter& request, Reply reply);
    // Writes what the socket takes of the requests sent so far; the rest
    // goes when poll says the socket has room.
    void Flush();

    // For the loop's poll(): -1 while there is nothing to watch.
    int PollFd() const;
    short PollEvents() const;
    void OnPoll(short revents);

private:
    struct Lookup;
    void TryNext();
    bool StartConnect(const ServerAddress& a);
    void Connected();
    void Greet();
    void End();
    void Receive();
    void Dispatch(const std::uint8_t* data, std::size_t size);
    void Queue(PacketWriter& request, Reply reply);

    Events events_;
    State state_ = State::Connecting;
    ServerChoice choice_;
    std::size_t next_ = 0;  // the next server of choice_ to try
    bool local_ = false;    // a Unix socket: our credentials go with the greeting
    plat::Fd socket_;
    bool connectPending_ = false;
    std::shared_ptr<Lookup> lookup_;  // a host name being looked up
    std::uint32_t nextTag_ = 0;
    std::deque<std::pair<std::uint32_t, Reply>> awaited_;
    std::vector<std::uint8_t> out_;
    std::size_t outSent_ = 0;
    std::vector<std::uint8_t> in_;
};

}  // namespace wendrel::pulse
