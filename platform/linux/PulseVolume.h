// The master volume on the sound server's default sink, through libpulse.
//
// The connection lives on the backend's one PulseAudio main loop and
// subscribes to sink and server events, so the default sink's level is
// always known without a round trip: a read answers from what the events
// taught, a write goes out (or waits for the connection) and returns at
// once.  Nothing here ever blocks on the server.
//
// The connection is opened by the first read or write, and again by the
// first after the server went away, never by a timer: a program whose
// server is gone sleeps just as soundly as one whose server is there.
#pragma once

#include "platform/Platform.h"
#include "platform/linux/LevelCache.h"
#include "platform/linux/PulseHandles.h"
#include "platform/linux/SinkWord.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>

namespace wendrel::plat::x11 {

class PulseVolume {
public:
    // changed is called whenever the known level or the default sink changes.
    PulseVolume(pa_mainloop* loop, std::function<void()> changed) : loop_(loop), changed_(std::move(changed)) {}
    PulseVolume(const PulseVolume&) = delete;
    PulseVolume& operator=(const PulseVolume&) = delete;

    // The default sink's level as last heard; false while it is not known.
    bool Read(VolumeLevel& level);
    // Sends the whole word to the default sink, or keeps it until the
    // connection is ready and the default sink known.
    bool Write(std::uint32_t word);

private:
    void Connect();
    bool Ready() const;
    void ForgetSink();
    void QueryServer();
    void QuerySink();
    bool Send(std::uint32_t word);
    void Changed(bool changed) const;

    static void OnState(pa_context* c, void* userdata);
    static void OnEvent(pa_context* c, pa_subscription_event_type_t type, std::uint32_t index, void* userdata);
    static void OnServer(pa_context* c, const pa_server_info* info, void* userdata);
    static void OnSink(pa_context* c, const pa_sink_info* info, int eol, void* userdata);
    static void OnWritten(pa_context* c, int success, void* userdata);

    pa_mainloop* loop_;
    std::function<void()> changed_;
    LevelCache cache_;
    // The default sink as the server last named it ("" while not known),
    // and once described, its index and channel layout.
    std::string sinkName_;
    bool sinkDescribed_ = false;
    std::uint32_t sinkIndex_ = PA_INVALID_INDEX;
    pa_channel_map layout_{};
    std::deque<std::uint64_t> sinkQueryTags_;  // one per description asked for, oldest first
    ContextPtr context_;                       // last: its callbacks touch the members above
};

}  // namespace wendrel::plat::x11
