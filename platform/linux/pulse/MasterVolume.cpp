// The default sink's level, kept by a sound-server subscription (see
// MasterVolume.h).
#include "platform/linux/pulse/MasterVolume.h"

namespace wendrel::pulse {

bool MasterVolume::Read(plat::VolumeLevel& level) {
    // A read is a user's action too (a step, a hover): a server that came
    // back is found again here, without waiting for it.
    Connect();
    return cache_.Read(level);
}

bool MasterVolume::Write(std::uint32_t word) {
    // Every step reads before it writes, and that read has just sought the
    // server: a second try within the same step would only repeat it.  Only
    // a write with no connection ever made starts one.
    if (!link_) Connect();
    if (!Ready() || !sinkDescribed_) {
        cache_.Hold(word);
        return true;
    }
    Put(word);
    // The step's requests leave now, not when the loop next sleeps: the
    // sink takes the new level while the step repaints the bar and uploads
    // it.  The write and its question still go out together, and their
    // answers may wait for the loop's next wake-up (AnswerWaitMs).
    link_->Flush();
    return true;
}

int MasterVolume::AnswerWaitMs(std::uint64_t nowMs) {
    if (!writing_ || waiting_ || !Ready()) return -1;
    if (!writeSeenMs_) writeSeenMs_ = nowMs;
    const std::uint64_t due = *writeSeenMs_ + kAnswerWaitMs;
    return nowMs < due ? static_cast<int>(due - nowMs) : -1;
}

bool MasterVolume::Ready() const { return link_ && link_->GetState() == Link::State::Ready; }

void MasterVolume::Connect() {
    if (link_ && link_->GetState() != Link::State::Ended) return;
    ForgetSink();
    sinkQueryTags_.clear();  // the old connection's requests died with it
    writing_ = false;
    Link::Events events;
    events.ready = [this] { OnReady(); };
    // The server went away (or never was there).  The dead connection is
    // replaced by the next read or write, outside its own callbacks.
    events.ended = [this] { ForgetSink(); };
    events.event = [this](const SubscribeEvent& event) { OnEvent(event); };
    link_ = std::make_unique<Link>(std::move(events));
    link_->Connect(servers_());
}

void MasterVolume::ForgetSink() {
    sinkName_.clear();
    sinkDescribed_ = false;
    sinkIndex_ = kInvalidIndex;
    waiting_.reset();
    cache_.Forget();
}

void MasterVolume::OnReady() {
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
    if (!sinkQueryTags_.empty() && cache_.Fresh(sinkQueryTags_.back())) return;
    QuerySink();
}

void MasterVolume::QueryServer() {
    PacketWriter query(kCommandGetServerInfo);
    link_->Send(query, [this](bool ok, PacketReader& body) {
        ServerInfoReply info;
        if (ok && Parse(body, info)) OnServer(info);
    });
}

void MasterVolume::OnServer(const ServerInfoReply& info) {
    if (info.defaultSinkName != sinkName_) {
        // Another default sink: its level is learnt before a step goes on from it.
        ForgetSink();
        sinkName_ = info.defaultSinkName;
    }
    if (!sinkName_.empty()) QuerySink();
}

void MasterVolume::QuerySink() {
    if (!Ready()) return;
    PacketWriter query(kCommandGetSinkInfo);
    query.U32(kInvalidIndex).String(sinkName_.c_str());
    sinkQueryTags_.push_back(cache_.QueryTag());
    link_->Send(query, [this](bool ok, PacketReader& body) {
        if (sinkQueryTags_.empty()) return;
        // Each answer, refused or not, is the answer to the oldest question.
        const std::uint64_t tag = sinkQueryTags_.front();
        sinkQueryTags_.pop_front();
        SinkInfoReply sink;
        if (ok && Parse(body, sink)) OnSink(tag, sink);
    });
}

void MasterVolume::OnSink(std::uint64_t tag, const SinkInfoReply& sink) {
    // An answer about a sink that is no longer the default, or one that
    // left before our newest write, is old news.
    if (sink.name.empty() || sink.name != sinkName_ || !cache_.Fresh(tag)) return;
    sinkIndex_ = sink.index;
    layout_ = sink.channelMap;
    sinkDescribed_ = true;
    Changed(cache_.Learn(sinkName_, LevelFromVolume(sink.volume, sink.channelMap)));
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
    writeSeenMs_.reset();
    link_->Send(write, [this](bool ok, PacketReader&) { OnWritten(ok); });
    // What the sink shows after the write is asked right behind it, in the
    // same round trip: the write's own change event then needs no question.
    QuerySink();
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
