// Reads and writes the default sink's volume (see PulseVolume.h).
#include "platform/linux/PulseVolume.h"

#include "platform/linux/LinuxPlatform.h"

#include <algorithm>
#include <chrono>

namespace wendrel::plat::x11 {

pa_volume_t WordToPulse(std::uint16_t v) {
    return static_cast<pa_volume_t>((std::uint64_t{v} * PA_VOLUME_NORM + 32767) / 65535);
}

std::uint16_t PulseToWord(pa_volume_t p) {
    const std::uint64_t w = (std::uint64_t{p} * 65535 + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM;
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(w, 65535));
}

namespace {

struct Pair {
    int left = -1, right = -1;
};

Pair FindPair(const pa_channel_map& map) {
    Pair p;
    for (int i = 0; i < map.channels; ++i) {
        if (map.map[i] == PA_CHANNEL_POSITION_FRONT_LEFT && p.left < 0) p.left = i;
        if (map.map[i] == PA_CHANNEL_POSITION_FRONT_RIGHT && p.right < 0) p.right = i;
    }
    return p;
}

}  // namespace

std::uint32_t WordFromVolume(const pa_cvolume& volume, const pa_channel_map& map) {
    const Pair p = FindPair(map);
    if (p.left >= 0 && p.right >= 0 && p.left < volume.channels && p.right < volume.channels) {
        return PulseToWord(volume.values[p.left]) | (std::uint32_t{PulseToWord(volume.values[p.right])} << 16);
    }
    const std::uint16_t v = PulseToWord(pa_cvolume_max(&volume));
    return v | (std::uint32_t{v} << 16);
}

pa_cvolume VolumeFromWord(std::uint32_t word, const pa_channel_map& map) {
    const pa_volume_t left = WordToPulse(static_cast<std::uint16_t>(word & 0xFFFF));
    const pa_volume_t right = WordToPulse(static_cast<std::uint16_t>(word >> 16));
    pa_cvolume cv;
    const unsigned channels = std::clamp<unsigned>(map.channels, 1, PA_CHANNELS_MAX);
    pa_cvolume_set(&cv, channels, right);
    const Pair p = FindPair(map);
    if (p.left >= 0 && p.right >= 0) cv.values[p.left] = left;
    return cv;
}

bool PulseVolume::Connected() const {
    return context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY;
}

template <class Done>
bool PulseVolume::WaitUntil(Done done, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        if (pa_mainloop_prepare(loop_, static_cast<int>(left)) < 0) return false;
        if (pa_mainloop_poll(loop_) < 0) return false;
        if (pa_mainloop_dispatch(loop_) < 0) return false;
    }
    return true;
}

bool PulseVolume::Connect(int timeoutMs) {
    pending_.clear();
    layoutKnown_ = false;
    context_.reset(pa_context_new(pa_mainloop_get_api(loop_), "Wendrel"));
    if (!context_) return false;
    // Never start a sound server of our own: we only talk to the desktop's.
    if (pa_context_connect(context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        context_.reset();
        return false;
    }
    pa_context* c = context_.get();
    const bool settled = WaitUntil(
        [c] {
            const auto s = pa_context_get_state(c);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        },
        timeoutMs);
    if (!settled || !Connected()) {
        context_.reset();
        return false;
    }
    return true;
}

namespace {

struct ReadResult {
    bool done = false;
    bool found = false;
    std::uint32_t word = 0;
    pa_channel_map map{};
};

void OnSinkForRead(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* r = static_cast<ReadResult*>(userdata);
    if (eol != 0) {
        r->done = true;
        return;
    }
    if (info && !r->found) {
        r->word = WordFromVolume(info->volume, info->channel_map);
        r->map = info->channel_map;
        r->found = true;
    }
}

constexpr const char* kDefaultSink = "@DEFAULT_SINK@";

}  // namespace

bool PulseVolume::Read(std::uint32_t& word) {
    if (!Connected() && !Connect(1000)) return false;
    ReadResult result;
    OperationPtr op(pa_context_get_sink_info_by_name(context_.get(), kDefaultSink, OnSinkForRead, &result));
    if (!op) return false;
    if (!WaitUntil([&result] { return result.done; }, 1000)) {
        // The callback must not see `result` once we return.
        pa_operation_cancel(op.get());
        return false;
    }
    if (!result.found) return false;
    word = result.word;
    layout_ = result.map;
    layoutKnown_ = true;
    return true;
}

bool PulseVolume::Write(std::uint32_t word) {
    // A server that went away and came back is found again here, on demand.
    if (!Connected() && !Connect(250)) return false;
    lastWord_ = word;
    if (!layoutKnown_) return WriteThroughQuery(word);
    const pa_cvolume cv = VolumeFromWord(word, layout_);
    OperationPtr op(pa_context_set_sink_volume_by_name(context_.get(), kDefaultSink, &cv, OnWritten, this));
    return op != nullptr;
}

void PulseVolume::OnWritten(pa_context*, int success, void* userdata) {
    auto* self = static_cast<PulseVolume*>(userdata);
    if (success || !self->layoutKnown_) return;
    self->layoutKnown_ = false;
    self->WriteThroughQuery(self->lastWord_);
}

bool PulseVolume::WriteThroughQuery(std::uint32_t word) {
    OperationPtr op(pa_context_get_sink_info_by_name(context_.get(), kDefaultSink, OnSinkForWrite, this));
    if (!op) return false;
    pending_.push_back(word);
    return true;
}

// Applies the oldest pending word once the sink's channel layout is known;
// the replies come in the order of the requests.
void PulseVolume::OnSinkForWrite(pa_context* c, const pa_sink_info* info, int eol, void* userdata) {
    auto* self = static_cast<PulseVolume*>(userdata);
    if (self->pending_.empty()) return;
    if (eol != 0) {
        self->pending_.pop_front();
        return;
    }
    if (!info) return;
    self->layout_ = info->channel_map;
    self->layoutKnown_ = true;
    const pa_cvolume cv = VolumeFromWord(self->pending_.front(), info->channel_map);
    OperationPtr op(pa_context_set_sink_volume_by_index(c, info->index, &cv, nullptr, nullptr));
}

bool LinuxPlatform::VolumeRead(VolumeLevel& level) {
    level.aboveFull = false;
    return volume_->Read(level.word);
}
void LinuxPlatform::WatchVolume(Handle) {}
bool LinuxPlatform::VolumeWrite(std::uint32_t word) { return volume_->Write(word); }

}  // namespace wendrel::plat::x11
