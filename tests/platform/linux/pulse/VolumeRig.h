// A MasterVolume and the fake server it talks to, on a virtual clock, with
// the turns of the loop a test takes.
#pragma once

#include "platform/linux/pulse/MasterVolume.h"
#include "tests/platform/linux/pulse/FakeServer.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wendrel::pulse::test {

using plat::VolumeLevel;

// The volumes a write carries, both channels.
inline std::uint32_t WrittenVolume(const Request& r) {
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

    // The server takes our write and tells of the sink's change (its echo);
    // once the writes have stopped for long enough the client asks what the
    // sink shows: the question's tag.
    std::uint32_t TakeAndEcho(const Request& write) {
        server.Reply(write.tag);
        server.Event(kFacilitySink | kEventChange, kSink);
        Pump();
        EXPECT_FALSE(server.Next()) << "no question while the writes may go on";
        now += MasterVolume::kQuietMs;
        EXPECT_TRUE(volume.HandleDue());
        return server.Expect(kCommandGetSinkInfo).tag;
    }

    FakeServer server;
    int changes = 0;
    std::uint64_t now = 0;  // the virtual clock, in ms
    // Servers tried before the test's own, each time one is sought; away:
    // only those.
    std::vector<ServerAddress> before;
    bool away = false;
    MasterVolume volume{[this] { ++changes; },
                        [this] {
                            ServerChoice choice = away ? ServerChoice{} : server.Choice();
                            choice.servers.insert(choice.servers.begin(), before.begin(), before.end());
                            return choice;
                        },
                        [this] { return now; }};
};

}  // namespace wendrel::pulse::test
