// The default sink's level, kept by a sound-server subscription (see
// MasterVolume.h).
#include "platform/linux/pulse/MasterVolume.h"

#include <algorithm>

namespace wendrel::pulse {

bool MasterVolume::Read(plat::VolumeLevel& level) {
    // A read is a user's action too (a step, a hover): a server that came
    // back is found again here, without waiting for it.
    Connect();
    return cache_.Read(level);
}

bool MasterVolume::Write(std::uint32_t word) {
    // Every step reads before it writes, and that read has just sought the
    // server; this one is for a write with no read before it.
    Connect();
    if (!Ready() || !sinkDescribed_) {
        cache_.Hold(word, firstRound_ && link_ && link_->GetState() != Link::State::Ended);
        return true;
    }
    Put(word);
    // The step's write leaves now, not when the loop next sleeps: the sink
    // takes the new level while the step repaints the bar and uploads it.
    // Its answers may wait for the loop's next wake-up (AnswerWaitMs).
    link_->Flush();
    return true;
}

bool MasterVolume::WriteMute(bool muted) {
    Connect();
    if (!Ready() || !sinkDescribed_) return false;
    cache_.WroteMute(muted);
    PacketWriter write(kCommandSetSinkMute);
    write.U32(sinkIndex_).String(nullptr).Boolean(muted);
    link_->Send(write, nullptr);
    // What the sink shows afterwards is asked in the same round trip, so
    // the switch's own change event needs no question.
    QuerySink();
    link_->Flush();
    return true;
}

int MasterVolume::AnswerWaitMs(std::uint64_t nowMs) {
    if (!writing_ || waiting_ || !Ready()) return -1;
    if (!writeSeenMs_) writeSeenMs_ = nowMs;
    const std::uint64_t due = *writeSeenMs_ + kAnswerWaitMs;
    return nowMs < due ? static_cast<int>(due - nowMs) : -1;
}

std::uint64_t MasterVolume::Deadline() const {
    const std::uint64_t link = link_ ? link_->Deadline() : plat::kNoDeadline;
    // While a write is on its way its answer, not the clock, ends the wait.
    if (!askWhenQuiet_ || writing_ || !sentMs_) return link;
    return std::min(link, *sentMs_ + kQuietMs);
}

bool MasterVolume::HandleDue() {
    if (link_ && link_->HandleDue()) return true;
    if (!askWhenQuiet_ || WritesComing()) return false;
    askWhenQuiet_ = false;
    QuerySink();
    if (link_) link_->Flush();
    return true;
}

bool MasterVolume::WritesComing() const { return writing_ || (sentMs_ && clock_() - *sentMs_ < kQuietMs); }

bool MasterVolume::Ready() const { return link_ && link_->GetState() == Link::State::Ready; }

void MasterVolume::Connect() {
    if (link_ && link_->GetState() != Link::State::Ended) return;
    // Sought again only so often: an attempt may cost Link::kAttemptMs for
    // each server of the list, and a server left for what it did would
    // otherwise be met again at every notch.
    const std::uint64_t now = clock_();
    if (triedMs_ && now - *triedMs_ < kRetryMs) return;
    triedMs_ = now;
    ForgetSink();
    serverAsked_ = sinkAsked_ = {};  // the old connection's questions died with it
    writing_ = false;
    askWhenQuiet_ = false;
    Link::Events events;
    events.ready = [this] { OnReady(); };
    // The server went away (or never was there, or was left).  The dead
    // connection is replaced by a later read or write, outside its own
    // callbacks.
    events.ended = [this] { OnEnded(); };
    events.event = [this](const SubscribeEvent& event) { OnEvent(event); };
    link_ = std::make_unique<Link>(std::move(events), clock_);
    link_->Connect(servers_());
    // A round in which every server refused at once met no server and cost
    // nothing: a server started since is found by the very next input.
    if (link_->GetState() == Link::State::Ended) triedMs_.reset();
}

void MasterVolume::OnEnded() {
    firstRound_ = false;
    // A word the server may not have taken is kept for the next one, as a
    // step made while no server is there would be.
    if (waiting_)
        cache_.Hold(*waiting_, false);
    else if (writing_)
        cache_.Hold(written_, false);
    writing_ = false;
    askWhenQuiet_ = false;
    serverAsked_ = sinkAsked_ = {};
    ForgetSink();
}

void MasterVolume::ForgetSink() {
    sinkName_.clear();
    sinkDescribed_ = false;
    sinkIndex_ = kInvalidIndex;
    waiting_.reset();
    cache_.Forget();
}

void MasterVolume::OnReady() {
    firstRound_ = false;
    // Subscribe first: the server answers in order, so every change after
    // its description reaches us as an event.
    PacketWriter subscribe(kCommandSubscribe);
    subscribe.U32(kMaskSink | kMaskServer);
    link_->Send(subscribe, nullptr);
    QueryServer();
}

void MasterVolume::OnEvent(const SubscribeEvent& event) {
    if (event.Facility() == kFacilityServer) {
        QueryServer();  // the default sink may be another one now
        return;
    }
    // Events of a sink not described yet need no query: its description is
    // on the way, and the server sends it after everything the events tell.
    if (event.Facility() != kFacilitySink || !sinkDescribed_ || event.index != sinkIndex_) return;
    if (event.Kind() == kEventRemove) {
        ForgetSink();
        QueryServer();
        return;
    }
    // Neither does a change while a fresh description is on its way: the
    // server sends in order, so a change it told of before that answer was
    // made before the answer, and the answer shows it.
    if (sinkAsked_.onItsWay && cache_.Fresh(sinkQueryTag_)) return;
    // While our writes come, the change is most likely their echo: one
    // question once they stop tells (see MasterVolume.h).
    if (WritesComing()) {
        askWhenQuiet_ = true;
        return;
    }
    QuerySink();
}

void MasterVolume::QueryServer() {
    if (!Ready()) return;
    if (std::exchange(serverAsked_.onItsWay, true)) {
        serverAsked_.again = true;
        return;
    }
    PacketWriter query(kCommandGetServerInfo);
    link_->Send(query, [this](bool ok, PacketReader& body) { OnServerAnswer(ok, body); });
}

void MasterVolume::OnServerAnswer(bool ok, PacketReader& body) {
    const bool again = std::exchange(serverAsked_, {}).again;
    ServerInfoReply info;
    if (ok && Parse(body, info)) OnServer(info);
    // What was told while this answer was on its way is asked about now,
    // unless the answer has already asked.
    if (again && !serverAsked_.onItsWay) QueryServer();
}

void MasterVolume::OnServer(const ServerInfoReply& info) {
    if (info.defaultSinkName != sinkName_) {
        // Another default sink: its level is learnt before a step goes on from it.
        ForgetSink();
        sinkName_ = info.defaultSinkName;
    }
    QuerySink();
}

void MasterVolume::QuerySink() {
    if (!Ready() || sinkName_.empty()) return;
    if (std::exchange(sinkAsked_.onItsWay, true)) {
        // The answer on its way may be about another sink, or from before
        // our newest write: it is asked again once that answer is in.
        sinkAsked_.again = true;
        return;
    }
    sinkQueryTag_ = cache_.QueryTag();
    PacketWriter query(kCommandGetSinkInfo);
    query.U32(kInvalidIndex).String(sinkName_.c_str());
    link_->Send(query, [this](bool ok, PacketReader& body) { OnSinkAnswer(ok, body); });
}

void MasterVolume::OnSinkAnswer(bool ok, PacketReader& body) {
    const bool again = std::exchange(sinkAsked_, {}).again;
    SinkInfoReply sink;
    if (ok && Parse(body, sink)) OnSink(sinkQueryTag_, sink);
    if (again && !sinkAsked_.onItsWay) QuerySink();
}

void MasterVolume::OnSink(std::uint64_t tag, const SinkInfoReply& sink) {
    // An answer about a sink that is no longer the default, or one that
    // left before our newest write, is old news.
    if (sink.name.empty() || sink.name != sinkName_ || !cache_.Fresh(tag)) return;
    sinkIndex_ = sink.index;
    layout_ = sink.channelMap;
    sinkDescribed_ = true;
    plat::VolumeLevel level = LevelFromVolume(sink.volume, sink.channelMap);
    level.hasMute = true;
    level.muted = sink.mute;
    Changed(cache_.Learn(sinkName_, level));
    if (const auto held = cache_.TakeHeld(sinkName_)) Put(*held);
}

plat::VolumeLevel MasterVolume::LevelOf(std::uint32_t word) const {
    return LevelFromVolume(VolumeFromWord(word, layout_), layout_);
}

void MasterVolume::Put(std::uint32_t word) {
    // The program shows the word it wrote: telling it would only have it
    // read back what it has.  What the server then answers is told when it
    // differs.
    cache_.Wrote(sinkName_, word, LevelOf(word));
    if (writing_) {
        waiting_ = word;
        return;
    }
    Send(word);
}

void MasterVolume::Send(std::uint32_t word) {
    PacketWriter write(kCommandSetSinkVolume);
    write.U32(sinkIndex_).String(nullptr).Volumes(VolumeFromWord(word, layout_));
    writing_ = true;
    written_ = word;
    writeSeenMs_.reset();
    sentMs_ = clock_();
    // Ahead of the questions still waiting to go out: a server slow to read
    // takes the step before anything it was asked.  Nothing is asked with
    // it: the program shows the word it wrote, and what the sink shows
    // after the writes is asked once they stop, if it told of a change.
    link_->SendAhead(write, [this](bool ok, PacketReader&) { OnWritten(ok); });
}

void MasterVolume::OnWritten(bool ok) {
    writing_ = false;
    // Refused: the sink left just before the write reached it.  What the
    // server has now is asked for afresh, and the next step starts from it.
    if (!ok) QueryServer();
    if (!waiting_ || !sinkDescribed_) return;
    const std::uint32_t word = *std::exchange(waiting_, std::nullopt);
    // Answers to what was asked before this word goes out show the level
    // from before it.
    cache_.Wrote(sinkName_, word, LevelOf(word));
    Send(word);
}

void MasterVolume::Changed(bool changed) const {
    if (changed && changed_) changed_();
}

}  // namespace wendrel::pulse
