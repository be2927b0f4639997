// The volume against a server that floods us, stops reading, takes us past
// a limit, or is not ready in time: what we hold stays bounded, the step's
// write goes out before anything else we asked, and the newest word reaches
// the first server that is ready.  On a virtual clock; nothing waits.
#include "platform/linux/pulse/MasterVolume.h"
#include "tests/platform/linux/pulse/VolumeRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

namespace wendrel::pulse {
namespace {

using plat::VolumeLevel;
using test::Body;
using test::FakeServer;
using test::kSink;
using test::Request;
using test::Rig;
using test::WrittenVolume;

class HostileServerTest : public ::testing::Test, protected Rig {
protected:
    // How many requests of each command the client has sent so far.
    std::map<std::uint32_t, int> Requests() {
        std::map<std::uint32_t, int> seen;
        while (const auto r = server.Next()) ++seen[r->command];
        return seen;
    }
};

// However many events come, one question of each kind is on its way; the
// rest only ask again once it is answered.  A step still writes at once.
TEST_F(HostileServerTest, AFloodOfEventsAsksOneQuestionOfEachKindAndAStepStillGoesOut) {
    Serve(0x8000);
    for (int round = 0; round < 20; ++round) {
        server.Flood({{kFacilityServer | kEventChange, 0}, {kFacilitySink | kEventChange, kSink}}, 500);
        Pump();
    }
    Step(0x1000);
    EXPECT_EQ(Requests(), (std::map<std::uint32_t, int>{
                              {kCommandGetServerInfo, 1}, {kCommandGetSinkInfo, 1}, {kCommandSetSinkVolume, 1}}));
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level)) << "the server is kept: it asked for nothing beyond our limits";
    EXPECT_EQ(level.word, 0x1000u | (0x1000u << 16));
}

TEST_F(HostileServerTest, TheAnswersToAFloodAskEachQuestionOnceMore) {
    Serve(0x8000);
    server.Event(kFacilityServer | kEventChange, 0);
    Pump();
    const Request info = server.Expect(kCommandGetServerInfo);
    server.Flood({{kFacilityServer | kEventChange, 0}}, 100);
    server.Reply(info.tag, FakeServer::ServerInfo("speakers"));
    Pump();
    // The answer asks for the sink; the events since ask for the server again.
    EXPECT_EQ(Requests(), (std::map<std::uint32_t, int>{{kCommandGetServerInfo, 1}, {kCommandGetSinkInfo, 1}}));
}

// A question that waits to go out (the server has not taken it yet) does not
// hold back a step: the write goes first.
TEST_F(HostileServerTest, AStepsWriteGoesAheadOfQuestionsWaitingToGoOut) {
    Serve(0x8000);
    server.Event(kFacilityServer | kEventChange, 0);
    volume.OnPoll(POLLIN);  // the event's question is queued, not yet flushed
    Step(0x1000);
    EXPECT_EQ(WrittenVolume(server.Expect(kCommandSetSinkVolume)), WordToPulse(0x1000));
    server.Expect(kCommandGetServerInfo);
    EXPECT_FALSE(server.Next());
}

// A default sink whose name would make our question longer than we let wait
// to go out: the server is left, the next input seeks a server again only
// once kRetryMs has passed since the last attempt, and the step the server
// had not taken is written to the server found then.
TEST_F(HostileServerTest, AServerThatTakesUsPastALimitIsLeftAndSoughtAgainAfterAWhile) {
    Serve(0x8000);
    Step(0x1000);
    server.Expect(kCommandSetSinkVolume);  // never answered
    now = 1000;
    server.Event(kFacilityServer | kEventChange, 0);
    Pump();
    const std::string huge(OutQueue::kMaxBytes, 's');
    server.Reply(server.Expect(kCommandGetServerInfo).tag, FakeServer::ServerInfo(huge.c_str()));
    Pump();
    Pump();  // a frame longer than one poll reads
    EXPECT_EQ(volume.PollFd(), -1) << "left";

    VolumeLevel level;
    now = MasterVolume::kRetryMs - 1;
    EXPECT_FALSE(volume.Read(level));
    EXPECT_EQ(volume.PollFd(), -1) << "too soon after the last attempt";
    now = MasterVolume::kRetryMs;
    Serve(0x8000);  // its first read connects
    EXPECT_EQ(WrittenVolume(server.Expect(kCommandSetSinkVolume)), WordToPulse(0x1000));
}

// Steps made while no server is ready keep the newest word, across a server
// that is not ready in time and across whole rounds of the list that
// failed; it is written once a server is ready and the sink described.  A
// round that met a server, or waited for one, is tried again only after a
// while; one refused at once is tried again at the next input.
TEST(KeptWordTest, TheNewestWordIsWrittenOnceAServerIsReached) {
    FakeServer silent;  // takes connections and never greets
    struct Case {
        const char* what;
        std::function<void(Rig&)> steps;  // 0x1000 then 0x2000, leaving the next read to find the server
    };
    const Case cases[] = {
        {"past a server that never greets",
         [&](Rig& r) {
             r.before = silent.Choice().servers;
             r.Step(0x1000);
             r.Step(0x2000);
             ASSERT_EQ(r.volume.Deadline(), r.now + Link::kAttemptMs);
             r.now = r.volume.Deadline();
             EXPECT_TRUE(r.volume.HandleDue());
         }},
        {"after a round whose only server never greeted",
         [&](Rig& r) {
             r.away = true;
             r.before = silent.Choice().servers;
             const std::uint64_t began = r.now;
             r.Step(0x1000);
             r.now = r.volume.Deadline();
             EXPECT_TRUE(r.volume.HandleDue());
             EXPECT_EQ(r.volume.PollFd(), -1);
             r.away = false;
             r.before.clear();
             r.now = began + MasterVolume::kRetryMs - 1;
             r.Step(0x2000);
             EXPECT_EQ(r.volume.PollFd(), -1) << "too soon to seek again";
             r.now += 1;
         }},
        {"after a round refused at once",
         [&](Rig& r) {
             r.away = true;
             r.Step(0x1000);
             EXPECT_EQ(r.volume.PollFd(), -1);
             r.away = false;
             r.Step(0x2000);  // met no server before: sought again at once
             EXPECT_GE(r.volume.PollFd(), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        rig.Serve(0x8000);
        rig.server.Close();
        rig.Pump();
        rig.now += MasterVolume::kRetryMs;
        c.steps(rig);
        rig.Serve(0x8000);
        EXPECT_EQ(WrittenVolume(rig.server.Expect(kCommandSetSinkVolume)), WordToPulse(0x2000));
        EXPECT_EQ(rig.volume.Deadline(), plat::kNoDeadline);
    }
}

// A program whose first server is slow to take the connection: the steps
// made meanwhile moved the bar from the program's own copy, and the first
// sink reached takes the newest of them, as a step from a failed read
// would have written it.  (One started with no server there at all wrote
// nothing: LevelCacheTest.)
TEST(KeptWordTest, StepsMadeWhileTheFirstRoundIsUnderWayGoToTheFirstSinkReached) {
    FakeServer silent;
    Rig r;
    r.before = silent.Choice().servers;
    r.Step(0x1000);
    r.Step(0x2000);
    r.now = r.volume.Deadline();
    EXPECT_TRUE(r.volume.HandleDue());
    r.Serve(0x8000);
    EXPECT_EQ(WrittenVolume(r.server.Expect(kCommandSetSinkVolume)), WordToPulse(0x2000));
}

}  // namespace
}  // namespace wendrel::pulse
