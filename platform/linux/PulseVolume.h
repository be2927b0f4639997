// The master volume word on the sound server's default sink, through libpulse.
//
// The connection lives on the backend's one PulseAudio main loop.  It is
// opened when the volume is first read and again on the first write after
// the server went away, never by a timer: a program whose server is gone
// sleeps just as soundly as one whose server is there.
#pragma once

#include "platform/linux/PulseHandles.h"

#include <cstdint>
#include <deque>

namespace wendrel::plat::x11 {

// v in 0..65535 <-> pulse volume in 0..PA_VOLUME_NORM, rounded to nearest.
pa_volume_t WordToPulse(std::uint16_t v);
std::uint16_t PulseToWord(pa_volume_t p);
// Front-left is the left half of the word, front-right the right half; a
// sink without that pair takes the right half on every channel (and reads
// back its loudest channel into both halves).
std::uint32_t WordFromVolume(const pa_cvolume& volume, const pa_channel_map& map);
pa_cvolume VolumeFromWord(std::uint32_t word, const pa_channel_map& map);

class PulseVolume {
public:
    explicit PulseVolume(pa_mainloop* loop) : loop_(loop) {}
    PulseVolume(const PulseVolume&) = delete;
    PulseVolume& operator=(const PulseVolume&) = delete;

    // Blocks for at most about a second while the server answers.
    bool Read(std::uint32_t& word);
    // Sends the whole word; does not wait for the server to apply it.
    bool Write(std::uint32_t word);

private:
    bool Connected() const;
    bool Connect(int timeoutMs);
    // Runs the main loop until done() or the deadline; false on timeout.
    template <class Done>
    bool WaitUntil(Done done, int timeoutMs);

    bool WriteThroughQuery(std::uint32_t word);
    static void OnSinkForWrite(pa_context* c, const pa_sink_info* info, int eol, void* userdata);
    static void OnWritten(pa_context* c, int success, void* userdata);

    pa_mainloop* loop_;
    // The default sink's channel layout, learnt from its last description;
    // a write the server refuses (the default sink changed to one of
    // another layout) forgets it, and the newest word goes again by query.
    bool layoutKnown_ = false;
    pa_channel_map layout_{};
    std::uint32_t lastWord_ = 0;
    std::deque<std::uint32_t> pending_;  // words sent, waiting for the sink's layout
    ContextPtr context_;                 // last: its callbacks may touch pending_
};

}  // namespace wendrel::plat::x11
