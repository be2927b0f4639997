// The default sink's level, kept by a sound-server subscription (see
// PulseVolume.h).
#include "platform/linux/PulseVolume.h"

#include "platform/linux/LinuxPlatform.h"

namespace wendrel::plat::x11 {

bool PulseVolume::Read(VolumeLevel& level) {
    // A read is a user's action too (a step, a hover): a server that came
    // back is found again here, without waiting for it.
    Connect();
    return cache_.Read(level);
}

bool PulseVolume::Write(std::uint32_t word) {
    Connect();
    if (!Ready() || !sinkDescribed_) {
        cache_.Hold(word);
        return true;
    }
    return Send(word);
}

bool PulseVolume::Ready() const {
    return context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY;
}

void PulseVolume::Connect() {
    if (context_ && PA_CONTEXT_IS_GOOD(pa_context_get_state(context_.get()))) return;
    ForgetSink();
    sinkQueryTags_.clear();  // the old context's requests died with it
    context_.reset(pa_context_new(pa_mainloop_get_api(loop_), "Wendrel"));
    if (!context_) return;
    pa_context* c = context_.get();
    pa_context_set_state_callback(c, OnState, this);
    pa_context_set_subscribe_callback(c, OnEvent, this);
    // Never start a sound server of our own: we only talk to the desktop's.
    // A refusal leaves the context failed; the next read or write tries again.
    pa_context_connect(c, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr);
}

void PulseVolume::ForgetSink() {
    sinkName_.clear();
    sinkDescribed_ = false;
    sinkIndex_ = PA_INVALID_INDEX;
    cache_.Forget();
}

void PulseVolume::OnState(pa_context* c, void* userdata) {
    auto* self = static_cast<PulseVolume*>(userdata);
    const pa_context_state_t state = pa_context_get_state(c);
    if (state == PA_CONTEXT_READY) {
        // Subscribe first: the server answers in order, so every change after
        // its description reaches us as an event.
        OperationPtr op(pa_context_subscribe(
            c, static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER), nullptr,
            nullptr));
        self->QueryServer();
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        // The server went away (or never was there).  The dead context is
        // replaced by the next read or write, outside its own callback.
        self->ForgetSink();
    }
}

void PulseVolume::OnEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
    auto* self = static_cast<PulseVolume*>(userdata);
    const unsigned facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const unsigned kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SERVER) {
        self->QueryServer();  // the default sink may be another one now
        return;
    }
    // Events of a sink not described yet need no query: its description is
    // on the way, and the server sends it after everything the events tell.
    if (facility != PA_SUBSCRIPTION_EVENT_SINK || !self->sinkDescribed_ || index != self->sinkIndex_) return;
    if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        self->ForgetSink();
        self->QueryServer();
        return;
    }
    self->QuerySink();
}

void PulseVolume::QueryServer() {
    OperationPtr op(pa_context_get_server_info(context_.get(), OnServer, this));
}

void PulseVolume::OnServer(pa_context*, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<PulseVolume*>(userdata);
    const char* name = info && info->default_sink_name ? info->default_sink_name : "";
    if (name != self->sinkName_) {
        // Another default sink: its level is learnt before a step goes on from it.
        self->ForgetSink();
        self->sinkName_ = name;
    }
    if (!self->sinkName_.empty()) self->QuerySink();
}

void PulseVolume::QuerySink() {
    OperationPtr op(pa_context_get_sink_info_by_name(context_.get(), sinkName_.c_str(), OnSink, this));
    if (op) sinkQueryTags_.push_back(cache_.QueryTag());
}

void PulseVolume::OnSink(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* self = static_cast<PulseVolume*>(userdata);
    if (self->sinkQueryTags_.empty()) return;
    if (eol != 0) {
        self->sinkQueryTags_.pop_front();
        return;
    }
    // An answer about a sink that is no longer the default, or one that
    // left before our newest write, is old news.
    if (!info || !info->name || info->name != self->sinkName_ || !self->cache_.Fresh(self->sinkQueryTags_.front()))
        return;
    self->sinkIndex_ = info->index;
    self->layout_ = info->channel_map;
    self->sinkDescribed_ = true;
    self->Changed(self->cache_.Learn(self->sinkName_, LevelFromVolume(info->volume, info->channel_map)));
    if (const auto held = self->cache_.TakeHeld(self->sinkName_)) self->Send(*held);
}

bool PulseVolume::Send(std::uint32_t word) {
    const pa_cvolume cv = VolumeFromWord(word, layout_);
    OperationPtr op(pa_context_set_sink_volume_by_index(context_.get(), sinkIndex_, &cv, OnWritten, this));
    if (!op) return false;
    Changed(cache_.Wrote(sinkName_, LevelFromVolume(cv, layout_)));
    return true;
}

void PulseVolume::OnWritten(pa_context*, int success, void* userdata) {
    // Refused: the sink left just before the write reached it.  What the
    // server has now is asked for afresh, and the next step starts from it.
    if (!success) static_cast<PulseVolume*>(userdata)->QueryServer();
}

void PulseVolume::Changed(bool changed) const {
    if (changed && changed_) changed_();
}

bool LinuxPlatform::VolumeRead(VolumeLevel& level) { return volume_->Read(level); }
bool LinuxPlatform::VolumeWrite(std::uint32_t word) { return volume_->Write(word); }
void LinuxPlatform::WatchVolume(Handle window) { volumeWatcher_ = window; }

void LinuxPlatform::PostVolumeChanged() {
    if (!volumeWatcher_) return;
    // One message stands for any number of changes: the watcher reads the
    // level when it comes.
    for (const Message& m : queue_)
        if (m.window == volumeWatcher_ && m.message == kMsgVolumeChanged) return;
    PostMsg(volumeWatcher_, kMsgVolumeChanged, 0, 0);
}

}  // namespace wendrel::plat::x11
