// The volume against a sound server played by the test over a real Unix
// socket: the greeting a server needs before it takes us, the level learnt
// from the subscription, steps while the server does not answer, and a
// server that goes away or talks nonsense.  Nothing here waits: every read
// and write is on non-blocking sockets within this process.
#include "platform/linux/pulse/MasterVolume.h"
#include "tests/platform/linux/pulse/VolumeRig.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>

namespace wendrel::pulse {
namespace {

using plat::VolumeLevel;

using test::Body;
using test::Bytes;
using test::FakeServer;
using test::kSink;
using test::Request;
using test::Rig;
using test::WrittenVolume;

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
// once the server answers it gets the level the last step reached.  A step
// sends the write alone.
TEST_F(MasterVolumeTest, StepsWhileTheServerDoesNotAnswerLeaveTheLastLevelWritten) {
    Serve(0x8000);
    Step(0x1000);
    const Request first = server.Expect(kCommandSetSinkVolume);
    EXPECT_EQ(WrittenVolume(first), WordToPulse(0x1000));
    EXPECT_FALSE(server.Next()) << "the write goes alone";
    for (std::uint32_t w : {0x2000u, 0x3000u, 0x4000u}) Step(w);
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x4000u | (0x4000u << 16));
    Pump();
    EXPECT_FALSE(server.Next()) << "nothing more goes out before the server answers";

    server.Reply(first.tag);
    Pump();
    EXPECT_EQ(WrittenVolume(server.Expect(kCommandSetSinkVolume)), WordToPulse(0x4000));
    EXPECT_FALSE(server.Next());
}

// The sink's change events while our writes come are asked about once,
// when the writes have stopped for a while: they are most likely the
// writes' echo, and the one answer tells.  The loop wakes for that question
// once no write is on its way; a change told while it is on its way shows
// in its answer, and an answer from before the newest write is old news.
TEST_F(MasterVolumeTest, ChangesToldWhileOurWritesComeAreAskedAboutOnceTheyStop) {
    Serve(0x8000);
    Step(0x1000);
    const Request first = server.Expect(kCommandSetSinkVolume);
    server.Event(kFacilitySink | kEventChange, kSink);  // the echo, before the write's answer
    Pump();
    EXPECT_EQ(volume.Deadline(), plat::kNoDeadline) << "the write's answer, not the clock, ends this wait";
    now += 15;
    Step(0x2000);  // waits for the first
    server.Reply(first.tag);
    Pump();
    const Request second = server.Expect(kCommandSetSinkVolume);
    EXPECT_EQ(WrittenVolume(second), WordToPulse(0x2000));
    const std::uint64_t sent = now;
    server.Reply(second.tag);
    server.Event(kFacilitySink | kEventChange, kSink);
    Pump();
    EXPECT_FALSE(server.Next()) << "no question while the writes may go on";
    EXPECT_EQ(volume.Deadline(), sent + MasterVolume::kQuietMs);
    now = sent + MasterVolume::kQuietMs - 1;
    EXPECT_FALSE(volume.HandleDue());
    now += 1;
    EXPECT_TRUE(volume.HandleDue());
    const Request asked = server.Expect(kCommandGetSinkInfo);
    EXPECT_FALSE(server.Next()) << "one question for every change told meanwhile";
    EXPECT_FALSE(volume.HandleDue());
    EXPECT_EQ(volume.Deadline(), plat::kNoDeadline);

    // A change told before the answer on its way shows in that answer.
    server.Event(kFacilitySink | kEventChange, kSink);
    Pump();
    EXPECT_FALSE(server.Next());
    server.Describe(asked.tag, WordToPulse(0x3000));
    Pump();
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x3000u | (0x3000u << 16));
    EXPECT_EQ(changes, 2);

    // Long after our writes, a change is asked about at once.
    server.Event(kFacilitySink | kEventChange, kSink);
    Pump();
    const Request outside = server.Expect(kCommandGetSinkInfo);
    // A step made before its answer came makes that answer old news, and
    // its own echo is asked about once the writes stop.
    Step(0x5000);
    const Request third = server.Expect(kCommandSetSinkVolume);
    server.Describe(outside.tag, WordToPulse(0x3000));
    const std::uint32_t again = TakeAndEcho(third);
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x5000u | (0x5000u << 16)) << "the answer from before the newest write is old news";
    server.Describe(again, WordToPulse(0x5000));
    Pump();
    EXPECT_EQ(changes, 2);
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
        now += MasterVolume::kRetryMs;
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
    Step(0x2000);  // held until the server takes the first
    EXPECT_EQ(changes, 1) << "a write";

    server.Reply(first.tag);
    server.Event(kFacilitySink | kEventChange, kSink);
    Pump();
    const Request second = server.Expect(kCommandSetSinkVolume);
    server.Describe(TakeAndEcho(second), WordToPulse(0x2000));
    Pump();
    EXPECT_EQ(changes, 1) << "the server's echo of our writes";
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_EQ(level.word, 0x2000u | (0x2000u << 16));
}

// The switch goes to the described sink with the question of what it shows
// after, in one write; the program sees it turned at once and is not told
// of the echo.  With no sink known there is no switch to turn.
TEST_F(MasterVolumeTest, TheMuteSwitchIsTurnedOnTheDefaultSinkAndItsEchoIsNoNews) {
    EXPECT_FALSE(volume.WriteMute(true)) << "no server yet";
    Serve(0x8000);
    VolumeLevel level;
    ASSERT_TRUE(volume.Read(level));
    EXPECT_TRUE(level.hasMute);
    EXPECT_FALSE(level.muted);

    ASSERT_TRUE(volume.WriteMute(true));
    const Request mute = server.Expect(kCommandSetSinkMute);
    PacketReader body(mute.body.data(), mute.body.size());
    std::uint32_t index = 0;
    std::string name;
    bool noName = false, muted = false;
    ASSERT_TRUE(body.U32(index) && body.String(name, &noName) && body.Boolean(muted));
    EXPECT_EQ(index, kSink);
    EXPECT_TRUE(noName);
    EXPECT_TRUE(muted);
    const Request asked = server.Expect(kCommandGetSinkInfo);
    ASSERT_TRUE(volume.Read(level));
    EXPECT_TRUE(level.muted) << "seen at once, before the server answers";

    server.Reply(mute.tag);
    server.Event(kFacilitySink | kEventChange, kSink);
    server.Describe(asked.tag, FakeServer::Stereo(0x8000), "speakers", true);
    Pump();
    EXPECT_FALSE(server.Next()) << "the echo's event asks nothing more";
    EXPECT_EQ(changes, 1);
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
             r.server.Describe(r.TakeAndEcho(r.server.Expect(kCommandSetSinkVolume)), kVolumeNorm * 3 / 2);
         }},
        {"the sink muted elsewhere", false,
         [](Rig& r) {
             r.server.Event(kFacilitySink | kEventChange, kSink);
             r.Pump();
             r.server.Describe(r.server.Expect(kCommandGetSinkInfo).tag, FakeServer::Stereo(0x8000), "speakers", true);
         }},
        {"a mono sink takes the right half of the word we wrote", true,
         [](Rig& r) {
             r.StepTo(0x1000u | (0x2000u << 16));
             r.server.Describe(r.TakeAndEcho(r.server.Expect(kCommandSetSinkVolume)),
                               FakeServer::Mono(WordToPulse(0x2000)));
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
