// The master volume on the sound server's default sink.
//
// One connection (Link) subscribes to sink and server events, so the
// default sink's level is always known without a round trip: a read answers
// from what the events taught, a write goes out (or waits for the
// connection) and returns at once.  Nothing here ever waits on the server:
// one that hangs leaves the level as our own steps made it, and when it
// answers again it gets the level the last step reached.
//
// However fast the server sends events, at most one question of each kind
// (the server's info, the sink's) is on its way: an event while one is
// only says to ask again once it is answered.  A write goes ahead of the
// questions still waiting to go out.
//
// A step sends the server one request, the write.  The sink's change event
// that follows may be the write's echo or a change made elsewhere, and only
// a question tells which; while the writes keep coming it is asked once,
// when they have stopped for kQuietMs (a step goes on from the program's
// own copy meanwhile, as it does while a question is on its way).
//
// The connection is opened by the first read or write, and again by a read
// or write after the server went away, never by a timer, and at most once
// every kRetryMs after an attempt that met a server or had to wait for one
// (a list whose every server refused at once is tried again at the next
// input): a program whose server is gone sleeps just as soundly as one
// whose server is there.  The newest word stepped meanwhile is kept, across
// servers that do not answer in time and whole rounds of the list, until a
// server is ready and the sink it was stepped from described.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/pulse/LevelCache.h"
#include "platform/linux/pulse/Link.h"
#include "platform/linux/pulse/Replies.h"
#include "platform/linux/pulse/SinkWord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace wendrel::pulse {

class MasterVolume {
public:
    // changed is called whenever the level changes in a way the program
    // has not seen: set elsewhere, a new default sink's level learnt, or a
    // server answer that differs from the word written; never for the
    // program's own Write, nor for the server's echo of it.  servers says
    // where the server is, each time one is sought; clock is the one the
    // loop's deadlines are on.
    MasterVolume(std::function<void()> changed, std::function<ServerChoice()> servers, Clock clock = plat::MonotonicMs)
        : changed_(std::move(changed)), servers_(std::move(servers)), clock_(std::move(clock)) {
        if (!clock_) clock_ = plat::MonotonicMs;
    }

    // How soon after one connection attempt input may start another (see
    // above).
    static constexpr std::uint64_t kRetryMs = 3000;
    MasterVolume(const MasterVolume&) = delete;
    MasterVolume& operator=(const MasterVolume&) = delete;

    // The default sink's level as last heard; false while it is not known.
    bool Read(plat::VolumeLevel& level);
    // Sends the whole word to the default sink at once, or keeps it until
    // the connection is ready and the default sink known.
    bool Write(std::uint32_t word);
    // Turns the default sink's mute switch; false while no sink is known
    // (nothing is kept for later: a switch turned blind could undo what the
    // user sees).
    bool WriteMute(bool muted);

    // The connection's part in the loop: what its answers asked for goes
    // out before the loop sleeps, then its poll (see Link).
    void Flush() {
        if (link_) link_->Flush();
    }
    int PollFd() const { return link_ ? link_->PollFd() : -1; }
    short PollEvents() const { return link_ ? link_->PollEvents() : 0; }
    void OnPoll(short revents) {
        if (link_) link_->OnPoll(revents);
    }
    // While a connection attempt is under way, when it is given up for the
    // next server (see Link); kNoDeadline otherwise.
    // Also when the question a change told during our writes waits for is
    // due (see above).
    std::uint64_t Deadline() const;
    bool HandleDue();
    // How long the loop may leave the connection's input unread, in ms, at
    // nowMs; -1: read it as soon as it comes.  The answers to our newest
    // write tell nothing the step has not already shown (the level it
    // wrote), so they may wait for the loop's next wake-up for something
    // else, the next notch or the tracking tick, for up to kAnswerWaitMs
    // after the write: a wheel turned notch by notch then costs one
    // wake-up a notch, not two.  A word held for the write before it to be
    // taken is never kept waiting.  The wait is counted from the first
    // call after the write, so that a server that hangs costs one wake-up,
    // not one every kAnswerWaitMs.
    static constexpr int kAnswerWaitMs = 100;
    int AnswerWaitMs(std::uint64_t nowMs);
    // How long the writes must have stopped before a change told meanwhile
    // is asked about: as long as their answers may wait, so that the one
    // wake-up that reads the last write's answers also asks.
    static constexpr std::uint64_t kQuietMs = kAnswerWaitMs;

private:
    void Connect();
    bool Ready() const;
    void ForgetSink();
    void OnReady();
    void OnEnded();
    void OnEvent(const SubscribeEvent& event);
    void QueryServer();
    void OnServerAnswer(bool ok, PacketReader& body);
    void OnServer(const ServerInfoReply& info);
    void QuerySink();
    void OnSinkAnswer(bool ok, PacketReader& body);
    // A sink's description, answering the question sent with this tag.
    void OnSink(std::uint64_t tag, const SinkInfoReply& sink);
    // The described default sink is to get this word.
    void Put(std::uint32_t word);
    void Send(std::uint32_t word);
    void OnWritten(bool ok);
    // A write on its way, or one sent less than kQuietMs ago.
    bool WritesComing() const;
    plat::VolumeLevel LevelOf(std::uint32_t word) const;
    void Changed(bool changed) const;

    std::function<void()> changed_;
    std::function<ServerChoice()> servers_;
    Clock clock_;
    std::optional<std::uint64_t> triedMs_;  // when the last connection attempt began
    // The program's first round of the server list is under way: a step
    // made meanwhile is one the server was too slow to take, not a failed
    // write, and the first sink reached takes it.
    bool firstRound_ = true;
    LevelCache cache_;
    // The default sink as the server last named it ("" while not known),
    // and once described, its index and channel layout.
    std::string sinkName_;
    bool sinkDescribed_ = false;
    std::uint32_t sinkIndex_ = kInvalidIndex;
    ChannelMap layout_{};
    // A question on its way, and whether something told since asks for a
    // fresh answer; a sink question carries the cache's tag.
    struct Asked {
        bool onItsWay = false;
        bool again = false;
    };
    Asked serverAsked_, sinkAsked_;
    std::uint64_t sinkQueryTag_ = 0;
    // One write at a time is on its way; steps meanwhile leave only the
    // newest word, sent once the server has taken the one before.
    bool writing_ = false;
    std::uint32_t written_ = 0;  // the word on its way
    std::optional<std::uint32_t> waiting_;
    std::optional<std::uint64_t> writeSeenMs_;  // when AnswerWaitMs first saw the write on its way
    std::optional<std::uint64_t> sentMs_;       // when the newest write went out
    // The sink told of a change while our writes were coming: asked about
    // once they stop.
    bool askWhenQuiet_ = false;
    std::unique_ptr<Link> link_;  // last: its callbacks touch the members above
};

}  // namespace wendrel::pulse
