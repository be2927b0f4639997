// Plays the sound server's packet bodies, straight into the readers: the
// tagged values of Wire's PacketReader and the typed replies of Replies,
// then the sink word drawn from a parsed sink, as MasterVolume draws it.
// Cheaper than the whole connection (fuzz_pulse_stream), so it goes deeper
// into the values.
//
// The first byte picks what is read: a typed reply, or (from 4 on) a run of
// single values whose types the following bytes pick.
#include "platform/linux/pulse/Replies.h"
#include "platform/linux/pulse/SinkWord.h"
#include "platform/linux/pulse/Wire.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace wendrel::pulse;

void Check(bool holds) {
    if (!holds) std::abort();
}

void Values(const std::uint8_t* data, std::size_t size) {
    // Types in the low bits of each byte; the bytes are also the values read.
    PacketReader r(data, size);
    for (std::size_t i = 0; i < size && i < 64; ++i) {
        std::uint32_t u = 0;
        std::string s;
        bool null = false, b = false;
        SampleFormat sample;
        ChannelMap map;
        ChannelVolumes volumes;
        switch (data[i] % 6) {
        case 0: r.U32(u); break;
        case 1: r.String(s, &null); break;
        case 2: r.Sample(sample); break;
        case 3:
            if (r.Map(map)) Check(map.channels <= kChannelsMax);
            break;
        case 4:
            if (r.Volumes(volumes)) Check(volumes.channels <= kChannelsMax);
            break;
        default: r.Boolean(b); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t which = data[0];
    PacketReader body(data + 1, size - 1);
    switch (which) {
    case 0: {
        AuthReply auth;
        Parse(body, auth);
        break;
    }
    case 1: {
        ServerInfoReply info;
        Parse(body, info);
        break;
    }
    case 2: {
        SinkInfoReply sink;
        if (Parse(body, sink)) {
            Check(sink.channelMap.channels <= kChannelsMax && sink.volume.channels <= kChannelsMax);
            const wendrel::plat::VolumeLevel level = LevelFromVolume(sink.volume, sink.channelMap);
            // What a step would write back to this sink, and what that reads as.
            const ChannelVolumes written = VolumeFromWord(level.word, sink.channelMap);
            Check(written.channels >= 1 && written.channels <= kChannelsMax);
            WordFromVolume(written, sink.channelMap);
        }
        break;
    }
    case 3: {
        SubscribeEvent event;
        Parse(body, event);
        break;
    }
    default: Values(data + 1, size - 1); break;
    }
    // A frame header from the same bytes, as the connection reads one.
    if (size >= kFrameHeaderSize) {
        FrameHeader header;
        if (ReadFrameHeader(data, header)) Check(header.length <= kMaxFrameLength);
    }
    return 0;
}
