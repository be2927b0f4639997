// The server's replies read into their structs: replies as PulseAudio and
// PipeWire send them (with the fields later versions add at the end), and
// replies cut short, or with a value of another type where a field goes,
// refused whole.
#include "platform/linux/pulse/Replies.h"
#include "tests/platform/linux/pulse/ServerBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace wendrel::pulse {
namespace {

using test::Body;
using test::Bytes;

// Parses the whole of b; false when the parser refuses it.
template <class Reply>
bool ParseBytes(const Bytes& b, Reply& reply) {
    PacketReader r(b.data(), b.size());
    return Parse(r, reply);
}

// Every cut of a well-formed reply short of its last field is refused,
// wherever it falls: inside a number, inside a string, between a tag and
// its value.
template <class Reply>
void ExpectEveryCutRefused(const Bytes& whole, std::size_t needed) {
    for (std::size_t size = 0; size < needed; ++size) {
        Reply reply;
        EXPECT_FALSE(ParseBytes(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)), reply))
            << "cut at " << size;
    }
}

// The server info up to its sample format, and then whole.
Body Named() { return Body().Str("pulseaudio").Str("16.1").Str("user").Str("host"); }
Body ServerInfo() { return Named().SampleFormat().Str("alsa_output.pci").Str("alsa_input.pci"); }

TEST(RepliesTest, ServerInfo) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool parses;
        const char* defaultSink = "";
    };
    const Case cases[] = {
        {"as a server of our version sends it, with the channel map of version 15",
         ServerInfo().U32(0x1234).Map({kPositionFrontLeft, kPositionFrontRight}).b, true, "alsa_output.pci"},
        {"no default sink or source: null strings", Named().SampleFormat().Null().Null().U32(7).b, true, ""},
        {"without its sample format", Named().Str("speakers").Str("mic").U32(1).b, false},
        {"a number where the default sink's name goes", Named().SampleFormat().U32(4).Str("mic").U32(1).b, false},
        {"the default sink's name runs to the end with no NUL", Named().SampleFormat().Raw({'t', 's', 'p', 'k'}).b,
         false},
        {"no cookie", ServerInfo().b, false},
    };
    for (const Case& c : cases) {
        ServerInfoReply info;
        ASSERT_EQ(ParseBytes(c.bytes, info), c.parses) << c.what;
        if (c.parses) {
            EXPECT_EQ(info.defaultSinkName, c.defaultSink) << c.what;
        }
    }
    ServerInfoReply info;
    ASSERT_TRUE(ParseBytes(ServerInfo().U32(0x1234).b, info));
    EXPECT_EQ(info.packageName, "pulseaudio");
    EXPECT_EQ(info.hostName, "host");
    EXPECT_EQ(info.sampleFormat.rate, 48000u);
    EXPECT_EQ(info.defaultSourceName, "alsa_input.pci");
    EXPECT_EQ(info.cookie, 0x1234u);

    const Bytes whole = ServerInfo().U32(0x1234).b;
    ExpectEveryCutRefused<ServerInfoReply>(whole, whole.size());
}

// A sink's description: its index, names and sample format, then its channels
// (map, owner module, volumes) and its mute flag.
Body Head() { return Body().U32(4).Str("alsa_output.pci").Str("Built-in Audio").SampleFormat(); }
Body Sink(const Body& channels, bool mute) { return Head().Append(channels).Boolean(mute); }
Body Stereo() {
    return Body().Map({kPositionFrontLeft, kPositionFrontRight}).U32(kInvalidIndex).Volumes({0x8000, kVolumeNorm});
}

TEST(RepliesTest, SinkInfo) {
    struct Case {
        const char* what;
        Bytes bytes;
        bool parses;
        std::uint8_t channels = 0;
        bool mute = false;
    };
    // What follows the mute flag in every version (monitor source, its name,
    // latency, ...) is left unread.
    const Body rest = Sink(Stereo(), false).U32(5).Str("alsa_output.pci.monitor").Raw({'U', 0, 0, 0, 0, 0, 0, 0, 0});
    const Case cases[] = {
        {"a stereo sink, with the fields that follow", rest.b, true, 2, false},
        {"a muted mono sink", Sink(Body().Map({kPositionMono}).U32(3).Volumes({0x4000}), true).b, true, 1, true},
        {"a number where the mute flag goes", Head().Append(Stereo()).U32(0).b, false},
        {"a channel map of more channels than there can be",
         Sink(Body().Raw({'m', 33}).U32(0).Volumes({0x4000}), false).b, false},
        {"volumes whose count runs past the end", Head().Map({kPositionMono}).U32(0).Raw({'v', 2}).Put32(0x4000).b,
         false},
        {"a name with no NUL", Body().U32(4).Raw({'t', 'a', 'b', 'c'}).b, false},
    };
    for (const Case& c : cases) {
        SinkInfoReply sink;
        ASSERT_EQ(ParseBytes(c.bytes, sink), c.parses) << c.what;
        if (!c.parses) continue;
        EXPECT_EQ(sink.index, 4u) << c.what;
        EXPECT_EQ(sink.name, "alsa_output.pci") << c.what;
        EXPECT_EQ(sink.channelMap.channels, c.channels) << c.what;
        EXPECT_EQ(sink.volume.channels, c.channels) << c.what;
        EXPECT_EQ(sink.mute, c.mute) << c.what;
    }
    SinkInfoReply sink;
    ASSERT_TRUE(ParseBytes(rest.b, sink));
    EXPECT_EQ(sink.description, "Built-in Audio");
    EXPECT_EQ(sink.channelMap.position[1], kPositionFrontRight);
    EXPECT_EQ(sink.ownerModule, kInvalidIndex);
    EXPECT_EQ(sink.volume.value[0], 0x8000u);
    EXPECT_EQ(sink.volume.value[1], kVolumeNorm);

    const Bytes whole = Sink(Stereo(), true).b;
    ExpectEveryCutRefused<SinkInfoReply>(whole, whole.size());
}

TEST(RepliesTest, TheGreetingsAnswerAndEvents) {
    AuthReply auth;
    ASSERT_TRUE(ParseBytes(Body().U32(0x80000000u | 35).b, auth));
    EXPECT_EQ(auth.Version(), 35u) << "the shared-memory flag is not part of the version";
    EXPECT_FALSE(ParseBytes(Body().Str("35").b, auth));

    SubscribeEvent event;
    ASSERT_TRUE(ParseBytes(Body().U32(kFacilitySink | kEventRemove).U32(4).b, event));
    EXPECT_EQ(event.Facility(), kFacilitySink);
    EXPECT_EQ(event.Kind(), kEventRemove);
    EXPECT_EQ(event.index, 4u);
    ExpectEveryCutRefused<SubscribeEvent>(Body().U32(kFacilityServer).U32(0).b, 10);
}

// Any byte of a reply changed to anything: the parser answers, reads
// nothing beyond the packet (the address sanitizer build watches that) and
// never takes more channels than there can be.
TEST(RepliesTest, NoChangedByteMakesAParserReadPastThePacket) {
    const Bytes replies[] = {ServerInfo().U32(1).b, Sink(Stereo(), false).b};
    for (const Bytes& whole : replies) {
        for (std::size_t at = 0; at < whole.size(); ++at) {
            for (const int value : {0x00, 0x01, 0x21, 0x7F, 0xFF, int{'t'}, int{'N'}, int{'L'}, int{'m'}, int{'v'}}) {
                Bytes b = whole;
                b[at] = static_cast<std::uint8_t>(value);
                ServerInfoReply info;
                SinkInfoReply sink;
                ParseBytes(b, info);
                if (ParseBytes(b, sink)) {
                    ASSERT_LE(sink.channelMap.channels, kChannelsMax);
                    ASSERT_LE(sink.volume.channels, kChannelsMax);
                }
            }
        }
    }
}

}  // namespace
}  // namespace wendrel::pulse
