// The volume against a sound server played by the test over a real Unix
// socket: the greeting a server needs before it takes us, the level learnt
// from the subscription, steps while the server does not answer, and a
// server that goes away or talks nonsense.  Nothing here waits: every read
// and write is on non-blocking sockets within this process.
#include "platform/linux/pulse/MasterVolume.h"
#include "tests/platform/linux/pulse/ServerBytes.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wendrel::pulse {
namespace {

using plat::Fd;

using plat::VolumeLevel;

using test::Body;
using test::Bytes;

constexpr std::uint32_t kSink = 4;

struct Request {
    std::uint32_t command = 0, tag = 0;
    Bytes body;  // the values after the tag
};

// One listening socket and the one connection it takes.
class FakeServer {
public:
    FakeServer() {
        char dir[] = "/tmp/wendrel-pulse-XXXXXX";
        folder_ = mkdtemp(dir);
        path_ = folder_ + "/native";
        listener_ = Fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strcpy(a.sun_path, path_.c_str());
        if (bind(listener_.get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_.get(), 4) != 0)
            ADD_FAILURE() << "cannot listen on " << path_;
    }
    ~FakeServer() {
        unlink(path_.c_str());
        rmdir(folder_.c_str());
    }
    ServerChoice Choice() const { return {{{ServerAddress::Kind::Unix, path_}}, {}}; }

    bool Accept() {
        client_ = Fd(accept4(listener_.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        in_.clear();
        const int on = 1;
        setsockopt(client_.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on);
        return client_.get() >= 0;
    }
    void Close() { client_.Reset(); }

    // The next whole request the client has sent, if any.
    std::optional<Request> Next() {
        for (;;) {
            std::uint8_t chunk[4096];
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
            iovec iov{chunk, sizeof chunk};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = control;
            msg.msg_controllen = sizeof control;
            const ssize_t n = recvmsg(client_.get(), &msg, MSG_DONTWAIT);
            if (n <= 0) break;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
                if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS && !credentials) {
                    ucred u;
                    std::memcpy(&u, CMSG_DATA(c), sizeof u);
                    credentials = u;
                }
            in_.insert(in_.end(), chunk, chunk + n);
        }
        FrameHeader h;
        if (in_.size() < kFrameHeaderSize || !ReadFrameHeader(in_.data(), h) ||
            in_.size() < kFrameHeaderSize + h.length)
            return std::nullopt;
        Bytes payload(in_.begin() + kFrameHeaderSize, in_.begin() + kFrameHeaderSize + h.length);
        in_.erase(in_.begin(), in_.begin() + kFrameHeaderSize + h.length);
        Request r;
        PacketReader reader(payload.data(), payload.size());
        reader.U32(r.command);
        reader.U32(r.tag);
        r.body.assign(payload.begin() + 10, payload.end());
        return r;
    }
    // The next request, which must be of this command.
    Request Expect(std::uint32_t command) {
        const auto r = Next();
        if (!r) {
            ADD_FAILURE() << "no request, expected command " << command;
            return {};
        }
        EXPECT_EQ(r->command, command);
        return *r;
    }

    void Reply(std::uint32_t tag, const Body& values = {}) { Send(kCommandReply, tag, values); }
    void Refuse(std::uint32_t tag) { Send(kCommandError, tag, Body().U32(5)); }  // no such entity
    void Event(std::uint32_t type, std::uint32_t index) {
        Send(kCommandSubscribeEvent, 0xFFFFFFFF, Body().U32(type).U32(index));
    }
    void SendRaw(const Bytes& b) {
        ASSERT_EQ(send(client_.get(), b.data(), b.size(), MSG_NOSIGNAL), static_cast<ssize_t>(b.size()));
    }

    // Describes the sink: index, name, description, sample format, then its
    // channels (map, owner module, volumes) and the mute flag.
    void Describe(std::uint32_t tag, const Body& channels, const char* name = "speakers") {
        Reply(tag, Body().U32(kSink).Str(name).Str("Speakers").SampleFormat().Append(channels).Boolean(false));
    }
    // A stereo sink with both channels at the volume.
    void Describe(std::uint32_t tag, std::uint32_t volume) { Describe(tag, Stereo(volume)); }
    static Body Stereo(std::uint32_t volume) {
        return Body().Map({kPositionFrontLeft, kPositionFrontRight}).U32(kInvalidIndex).Volumes({volume, volume});
    }
    static Body Mono(std::uint32_t volume) { return Body().Map({kPositionMono}).U32(kInvalidIndex).Volumes({volume}); }
    // The server info naming the default sink.
    static Body ServerInfo(const char* defaultSink) {
        return Body().Str("pulseaudio").Str("16.1").Str("u").Str("h").SampleFormat().Str(defaultSink).Str("mic").U32(1);
    }

    std::optional<ucred> credentials;

private:
    void Send(std::uint32_t command, std::uint32_t tag, const Body& values) {
        Body frame;
        const std::size_t length = 10 + values.b.size();
        frame.Put32(static_cast<std::uint32_t>(length)).Put32(0xFFFFFFFF).Put32(0).Put32(0).Put32(0);
        frame.U32(command).U32(tag);
        frame.b.insert(frame.b.end(), values.b.begin(), values.b.end());
        SendRaw(frame.b);
    }

    std::string folder_, path_;
    Fd listener_, client_;
    Bytes in_;
};

// The volumes a write carries, both channels.
std::uint32_t WrittenVolume(const Request& r) {
    PacketReader body(r.body.data(), r.body.size());
    std::uint32_t index = 0;
    std::string name;
    bool noName = false;
    ChannelVolumes v;
    EXPECT_TRUE(body.U32(index) && body.String(name, &noName) && body.Volumes(v));
    EXPECT_EQ(index, kSink);
    EXPECT_TRUE(noName);
    EXPECT_EQ(v.channels, 2);
    EXPECT_EQ(v.value[0], v.value[1]);
    return v.value[0];
}

// A client and the server it talks to, and how often the client said the
// level changed.
struct Rig {
    // A turn of the loop: what poll would hand the connection (whatever is
    // there to read, and room to write), then the flush before it sleeps.
    void Pump() {
        volume.OnPoll(POLLIN | POLLOUT);
        volume.Flush();
    }
    // A step, as the loop takes one: the write, then the flush.
    void Step(std::uint32_t both) { StepTo(both | (both << 16)); }
    void StepTo(std::uint32_t word) {
        volume.Write(word);
        volume.Flush();
    }

    // Connects and answers the greeting, the subscription and the two
    // questions that make the sink's level known.
    void Serve(std::uint32_t sinkVolume, bool mono = false) {
        VolumeLevel level;
        EXPECT_FALSE(volume.Read(level));  // the first read starts the connection
        ASSERT_TRUE(server.Accept());
        const Request auth = server.Expect(kCommandAuth);
        PacketReader body(auth.body.data(), auth.body.size());
        std::uint32_t version = 0;
        ASSERT_TRUE(body.U32(version));
        EXPECT_EQ(version & kVersionMask, kProtocolVersion);
        EXPECT_EQ(version & ~kVersionMask, 0u) << "no shared memory offered";
        server.Reply(auth.tag, Body().U32(kProtocolVersion));
        Pump();
        server.Reply(server.Expect(kCommandSetClientName).tag, Body().U32(17));
        Pump();
        server.Reply(server.Expect(kCommandSubscribe).tag);
        // An answer without its sample format: the client must drop it and
        // ask nothing on its strength; the next one is right.
        server.Reply(server.Expect(kCommandGetServerInfo).tag,
                     Body().Str("pulseaudio").Str("16.1").Str("u").Str("h").U32(0).Str("speakers"));
        Pump();
        EXPECT_FALSE(server.Next()) << "a malformed answer asked for nothing";
        server.Event(kFacilityServer | kEventChange, 0);
        Pump();
        server.Reply(server.Expect(kCommandGetServerInfo).tag, FakeServer::ServerInfo("speakers"));
        Pump();
        const std::uint32_t tag = server.Expect(kCommandGetSinkInfo).tag;
        server.Describe(tag, mono ? FakeServer::Mono(sinkVolume) : FakeServer::Stereo(sinkVolume));
        Pump();
    }

    FakeServer server;
    int changes = 0;
    MasterVolume volume{[this] { ++changes; }, [this] { return server.Choice(); }};
};

class MasterVolumeTest : public ::testing::Test, protected Rig {};

TEST_F(MasterVolumeTest, TheGreetingCarriesOurCredentialsAndTheLevelComesFromTheSubscription) {
    Serve(0x8000);
    ASSERT_TRUE(server.credentials.has_value());
    EXPECT_EQ(server.credentials->uid, getuid());
    EXPECT_EQ(server.credentials->pid, getpid());
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, PulseToWord(0x8000) | (std::uint32_t{PulseToWord(0x8000)} << 16));
    EXPECT_FALSE(level.aboveFull);
    EXPECT_EQ(changes, 1);
}

// A server that does not answer (stopped, busy) holds nothing up: each step
// goes on from the one before, only one write is on its way at a time, and
// once the server answers it gets the level the last step reached.  Each
// write goes with the question of what the sink shows after it.
TEST_F(MasterVolumeTest, StepsWhileTheServerDoesNotAnswerLeaveTheLastLevelWritten) {
    Serve(0x8000);
    Step(0x1000);
    const Request first = server.Expect(kCommandSetSinkVolume);
    EXPECT_EQ(WrittenVolume(first), WordToPulse(0x1000));
    server.Expect(kCommandGetSinkInfo);
    for (std::uint32_t w : {0x2000u, 0x3000u, 0x4000u}) Step(w);
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x4000u | (0x4000u << 16));
    Pump();
    EXPECT_FALSE(server.Next()) << "nothing more goes out before the server answers";

    server.Reply(first.tag);
    Pump();
    EXPECT_EQ(WrittenVolume(server.Expect(kCommandSetSinkVolume)), WordToPulse(0x4000));
    server.Expect(kCommandGetSinkInfo);
    EXPECT_FALSE(server.Next());
}

// A write's echo needs no question of its own while the one asked with the
// write is on its way; an answer from before the newest write is old news,
// and the level a reader sees stays the newest step's.
TEST_F(MasterVolumeTest, AnswersFromBeforeTheNewestWriteAreOldNews) {
    Serve(0x8000);
    Step(0x1000);
    const Request first = server.Expect(kCommandSetSinkVolume);
    const Request askedWithFirst = server.Expect(kCommandGetSinkInfo);
    server.Event(kFacilitySink | kEventChange, kSink);  // the first write's echo
    Pump();
    EXPECT_FALSE(server.Next()) << "the echo is answered by the question on its way";

    Step(0x2000);  // waits for the first
    server.Reply(first.tag);
    Pump();
    EXPECT_EQ(WrittenVolume(server.Expect(kCommandSetSinkVolume)), WordToPulse(0x2000));
    const Request askedWithSecond = server.Expect(kCommandGetSinkInfo);
    server.Describe(askedWithFirst.tag, WordToPulse(0x1000));
    Pump();
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x2000u | (0x2000u << 16));

    // An outside change the server tells of before the answer on its way
    // shows in that answer.
    server.Event(kFacilitySink | kEventChange, kSink);
    Pump();
    EXPECT_FALSE(server.Next());
    server.Describe(askedWithSecond.tag, WordToPulse(0x3000));
    Pump();
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x3000u | (0x3000u << 16));
    // Once nothing is on its way, a change is asked about.
    server.Event(kFacilitySink | kEventChange, kSink);
    Pump();
    server.Expect(kCommandGetSinkInfo);
}

// The answers to our newest write may wait for the loop's next wake-up, for
// a while counted from when the loop first asks; a word held behind that
// write may not, nor may anything once the wait is over: a server that
// hangs costs the loop one wake-up, not one every while.
TEST_F(MasterVolumeTest, AnswersToOurOwnWriteMayWaitAWhileButAHeldWordMayNot) {
    constexpr int kWait = MasterVolume::kAnswerWaitMs;
    Serve(0x8000);
    EXPECT_EQ(volume.AnswerWaitMs(1000), -1) << "nothing written: every answer is read at once";
    Step(0x1000);
    const Request first = server.Expect(kCommandSetSinkVolume);
    server.Expect(kCommandGetSinkInfo);
    EXPECT_EQ(volume.AnswerWaitMs(5000), kWait);
    EXPECT_EQ(volume.AnswerWaitMs(5000 + kWait - 1), 1);
    EXPECT_EQ(volume.AnswerWaitMs(5000 + kWait), -1);
    EXPECT_EQ(volume.AnswerWaitMs(9000), -1) << "the wait is over for good, however long the server hangs";

    Step(0x2000);  // held until the server takes the first
    EXPECT_EQ(volume.AnswerWaitMs(9000), -1);
    server.Reply(first.tag);
    Pump();
    EXPECT_EQ(WrittenVolume(server.Expect(kCommandSetSinkVolume)), WordToPulse(0x2000));
    EXPECT_EQ(volume.AnswerWaitMs(9500), kWait) << "the held word's own write starts a fresh wait";
}

TEST_F(MasterVolumeTest, ARefusedWriteAsksWhatTheServerHasNow) {
    Serve(0x8000);
    Step(0x1000);
    server.Refuse(server.Expect(kCommandSetSinkVolume).tag);
    server.Expect(kCommandGetSinkInfo);
    Pump();
    server.Expect(kCommandGetServerInfo);
}

// A server that goes away, or sends what no server sends, ends the
// connection without harm; the level is not known until the next read
// finds a server again.
TEST_F(MasterVolumeTest, AServerThatGoesAwayOrTalksNonsenseIsLeftAndFoundAgain) {
    struct Case {
        const char* what;
        Bytes bytes;  // sent before the server closes; empty: it just closes
    };
    const Case cases[] = {
        {"the server closes", {}},
        {"a frame longer than any server sends",
         {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a packet that is no command",
         {0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 't', 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Serve(0x8000);
        if (c.bytes.empty())
            server.Close();
        else
            server.SendRaw(c.bytes);
        Pump();
        VolumeLevel level;
        EXPECT_FALSE(volume.Read(level));  // forgotten, and a new connection started
        EXPECT_GE(volume.PollFd(), 0);
        Step(0x1000);  // held, not lost: no sink known to take it
        server.Close();
    }
}

TEST_F(MasterVolumeTest, NoServerListeningLeavesTheLevelUnknownWithoutWaiting) {
    MasterVolume lonely([] {},
                        [] {
                            return ServerChoice{{{ServerAddress::Kind::Unix, "/nonexistent/wendrel/native"}}, {}};
                        });
    VolumeLevel level;
    EXPECT_FALSE(lonely.Read(level));
    EXPECT_TRUE(lonely.Write(0x1000u));
    EXPECT_EQ(lonely.PollFd(), -1);
}

// The program shows the level it wrote: its own write, and the server's
// echo of it, tell it nothing, however many notches the server is behind.
TEST_F(MasterVolumeTest, OurOwnWriteAndItsEchoAreNoNewsToTheProgram) {
    Serve(0x8000);
    ASSERT_EQ(changes, 1);
    Step(0x1000);
    const Request first = server.Expect(kCommandSetSinkVolume);
    const Request askedWithFirst = server.Expect(kCommandGetSinkInfo);
    Step(0x2000);  // held until the server takes the first
    EXPECT_EQ(changes, 1) << "a write";

    server.Reply(first.tag);
    server.Event(kFacilitySink | kEventChange, kSink);
    server.Describe(askedWithFirst.tag, WordToPulse(0x1000));
    Pump();
    const Request second = server.Expect(kCommandSetSinkVolume);
    const Request askedWithSecond = server.Expect(kCommandGetSinkInfo);
    server.Reply(second.tag);
    server.Event(kFacilitySink | kEventChange, kSink);
    server.Describe(askedWithSecond.tag, WordToPulse(0x2000));
    Pump();
    EXPECT_EQ(changes, 1) << "the server's echo of our writes";
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x2000u | (0x2000u << 16));
}

// Whatever the program has not written itself it is told of, once: a
// level set elsewhere, a new default sink, and a server answer that
// differs from the word written.
TEST(MasterVolumeChanges, WhatTheProgramDidNotWriteItselfIsToldOfOnce) {
    struct Case {
        const char* what;
        bool mono;  // the default sink has a single channel
        std::function<void(Rig&)> act;
    };
    const Case cases[] = {
        {"a level set elsewhere", false,
         [](Rig& r) {
             r.server.Event(kFacilitySink | kEventChange, kSink);
             r.Pump();
             r.server.Describe(r.server.Expect(kCommandGetSinkInfo).tag, WordToPulse(0x3000));
         }},
        {"another default sink, even at the same level", false,
         [](Rig& r) {
             r.server.Event(kFacilityServer | kEventChange, 0);
             r.Pump();
             r.server.Reply(r.server.Expect(kCommandGetServerInfo).tag, FakeServer::ServerInfo("headphones"));
             r.Pump();
             r.server.Describe(r.server.Expect(kCommandGetSinkInfo).tag, FakeServer::Stereo(0x8000), "headphones");
         }},
        {"the server answers our write with its channels above 100 %", false,
         [](Rig& r) {
             r.Step(0xFFFF);
             r.server.Expect(kCommandSetSinkVolume);
             r.server.Describe(r.server.Expect(kCommandGetSinkInfo).tag, kVolumeNorm * 3 / 2);
         }},
        {"a mono sink takes the right half of the word we wrote", true,
         [](Rig& r) {
             r.StepTo(0x1000u | (0x2000u << 16));
             r.server.Expect(kCommandSetSinkVolume);
             r.server.Describe(r.server.Expect(kCommandGetSinkInfo).tag, FakeServer::Mono(WordToPulse(0x2000)));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.Serve(0x8000, c.mono);
        ASSERT_EQ(rig.changes, 1) << "the level learnt at first";
        c.act(rig);
        rig.Pump();
        EXPECT_EQ(rig.changes, 2);
        rig.Pump();
        EXPECT_EQ(rig.changes, 2);
    }
}

}  // namespace
}  // namespace wendrel::pulse
