// One connection on a virtual clock: a server that is not ready in time is
// left for the next one of the list, whether it does not take the
// connection, does not greet, or its name is never looked up; and a server
// that makes us hold more than our limits is left.
#include "platform/linux/pulse/Link.h"
#include "tests/platform/linux/pulse/FakeServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <future>
#include <memory>
#include <vector>

namespace wendrel::pulse {
namespace {

using test::Body;
using test::FakeServer;
using test::Request;

// A link on a virtual clock, and what it told.
struct LinkRig {
    explicit LinkRig(Resolver resolve = {})
        : link(
              Link::Events{[this] { ++ready; }, [this] { ++ended; }, nullptr}, [this] { return now; },
              std::move(resolve)) {}

    // Answers the greeting on the server's side until the link is ready.
    void Greet(FakeServer& server) {
        server.Reply(server.Expect(kCommandAuth).tag, Body().U32(kProtocolVersion));
        link.OnPoll(POLLIN);
        server.Reply(server.Expect(kCommandSetClientName).tag, Body().U32(17));
        link.OnPoll(POLLIN);
        ASSERT_EQ(link.GetState(), Link::State::Ready);
    }

    std::uint64_t now = 5000;
    int ready = 0, ended = 0;
    Link link;
};

// A TCP listener whose backlog one connection of its own fills: a further
// connection request is never answered.
struct FullListener {
    FullListener() {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener.get(), 0) != 0 ||
            getsockname(listener.get(), reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
            connect(filler.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            ADD_FAILURE() << "cannot fill a listener's backlog";
        port = ntohs(a.sin_port);
    }
    plat::Fd listener{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    plat::Fd filler{socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    std::uint16_t port = 0;
};

TEST(LinkTest, AServerNotReadyInTimeIsLeftForTheNextOfTheList) {
    FakeServer silent;  // takes connections and never greets
    FullListener full;
    struct Case {
        const char* what;
        ServerAddress first;
        Link::State meanwhile;
    };
    const Case cases[] = {
        {"it takes the connection and never greets", silent.Choice().servers[0], Link::State::Greeting},
        {"its backlog is full: the connection never completes",
         {ServerAddress::Kind::Tcp4, "127.0.0.1", full.port},
         Link::State::Connecting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server;
        LinkRig rig;
        ServerChoice choice = server.Choice();
        choice.servers.insert(choice.servers.begin(), c.first);
        rig.link.Connect(choice);
        EXPECT_EQ(rig.link.GetState(), c.meanwhile);
        EXPECT_EQ(rig.link.Deadline(), rig.now + Link::kAttemptMs);
        rig.now += Link::kAttemptMs - 1;
        EXPECT_FALSE(rig.link.HandleDue());
        rig.now += 1;
        EXPECT_TRUE(rig.link.HandleDue());

        // The next server gets an attempt of its own, our credentials with it.
        EXPECT_EQ(rig.link.Deadline(), rig.now + Link::kAttemptMs);
        ASSERT_TRUE(server.Accept());
        rig.Greet(server);
        EXPECT_TRUE(server.credentials.has_value());
        EXPECT_EQ(rig.link.Deadline(), plat::kNoDeadline) << "a ready connection has no deadline";
        rig.now += 60 * 60 * 1000;
        EXPECT_FALSE(rig.link.HandleDue());
        EXPECT_EQ(rig.ready, 1);
        EXPECT_EQ(rig.ended, 0);
    }
}

TEST(LinkTest, WhenNoServerOfTheListIsReadyInTimeTheLinkEnds) {
    FakeServer silent;
    LinkRig rig;
    rig.link.Connect(silent.Choice());
    rig.now += Link::kAttemptMs;
    EXPECT_TRUE(rig.link.HandleDue());
    EXPECT_EQ(rig.link.GetState(), Link::State::Ended);
    EXPECT_EQ(rig.ended, 1);
    EXPECT_EQ(rig.link.Deadline(), plat::kNoDeadline);
    EXPECT_EQ(rig.link.PollFd(), -1);
}

// A name whose lookup never returns is given up at the deadline without
// waiting for it; the thread that looks it up finishes on its own later,
// after the link itself is gone.
TEST(LinkTest, ALookupThatNeverReturnsIsGivenUpAtTheDeadline) {
    auto release = std::make_shared<std::promise<void>>();
    auto finished = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    std::future<void> done = finished->get_future();
    Resolver stuck = [released, finished](const ServerAddress&) {
        released.wait();
        finished->set_value();
        return std::vector<ServerAddress>{{ServerAddress::Kind::Tcp4, "127.0.0.1", 1}};
    };
    FakeServer server;
    {
        LinkRig rig(stuck);
        ServerChoice choice = server.Choice();
        choice.servers.insert(choice.servers.begin(), {ServerAddress::Kind::Tcp, "sound.example", kDefaultPort});
        rig.link.Connect(choice);
        EXPECT_EQ(rig.link.GetState(), Link::State::Connecting);
        pollfd pipe{rig.link.PollFd(), rig.link.PollEvents(), 0};
        ASSERT_GE(pipe.fd, 0);
        EXPECT_EQ(poll(&pipe, 1, 0), 0) << "the lookup has not said it is done";
        rig.now += Link::kAttemptMs;
        EXPECT_TRUE(rig.link.HandleDue());
        ASSERT_TRUE(server.Accept());
        server.Expect(kCommandAuth);
        EXPECT_EQ(rig.link.GetState(), Link::State::Greeting);
    }
    release->set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Our requests in flight are few; a server that stops answering, or stops
// reading, while more are asked is left once a limit is reached.
TEST(LinkTest, AServerThatTakesUsToALimitIsLeft) {
    struct Case {
        const char* what;
        std::size_t bytes;  // what each request carries
    };
    const Case cases[] = {
        {"replies awaited: the server reads but never answers", 0},
        {"bytes waiting to go out: the server stops reading", 60 * 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeServer server;
        LinkRig rig;
        rig.link.Connect(server.Choice());
        ASSERT_TRUE(server.Accept());
        rig.Greet(server);
        const std::vector<std::uint8_t> load(c.bytes, 0x5A);
        std::size_t sent = 0;
        while (rig.ended == 0 && sent <= Link::kMaxAwaited) {
            PacketWriter request(kCommandGetServerInfo);
            if (!load.empty()) request.Arbitrary(load.data(), load.size());
            rig.link.Send(request, nullptr);
            rig.link.Flush();
            ++sent;
            if (load.empty())
                while (server.Next()) {
                }
        }
        EXPECT_EQ(rig.ended, 1);
        EXPECT_EQ(rig.link.GetState(), Link::State::Ended);
        if (load.empty())
            EXPECT_EQ(sent, Link::kMaxAwaited + 1) << "the limit, and not before";
        else
            EXPECT_LT(sent, Link::kMaxAwaited) << "the bytes, before the replies awaited";
    }
}

}  // namespace
}  // namespace wendrel::pulse
