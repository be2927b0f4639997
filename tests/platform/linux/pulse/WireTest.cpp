// The sound server's packets: a request laid out byte for byte as servers
// read it, every type of value read back, and packets that are cut short or
// carry another type than expected failing cleanly.
#include "platform/linux/pulse/Wire.h"

#include <gtest/gtest.h>
#include <algorithm>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace wendrel::pulse {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hand-written wire pieces, so the tests compare against the protocol and
// not against the writer.
void Put32(Bytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
void U32(Bytes& b, std::uint32_t v) {
    b.push_back('L');
    Put32(b, v);
}
void Str(Bytes& b, const char* s) {
    b.push_back('t');
    b.insert(b.end(), s, s + std::strlen(s) + 1);
}

TEST(WireTest, SetSinkVolumeIsLaidOutAsServersReadIt) {
    ChannelVolumes v;
    v.channels = 2;
    v.value[0] = 0x10000;
    v.value[1] = 1310;
    PacketWriter w(kCommandSetSinkVolume);
    w.U32(3).String(nullptr).Volumes(v);
    w.SetTag(7);

    Bytes payload;
    U32(payload, 36);        // the command
    U32(payload, 7);         // the tag
    U32(payload, 3);         // the sink's index
    payload.push_back('N');  // no name
    payload.push_back('v');
    payload.push_back(2);
    Put32(payload, 0x10000);
    Put32(payload, 1310);
    Bytes expected;
    Put32(expected, static_cast<std::uint32_t>(payload.size()));
    Put32(expected, 0xFFFFFFFF);  // the control channel
    Put32(expected, 0);
    Put32(expected, 0);
    Put32(expected, 0);
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(w.Bytes(), expected);
}

TEST(WireTest, PropertiesCarryTheirValuesWithTheTerminatingNul) {
    PacketWriter w(kCommandSetClientName, 1);
    w.Properties({{"application.name", "Wendrel"}});
    Bytes expected;
    U32(expected, 9);
    U32(expected, 1);
    expected.push_back('P');
    Str(expected, "application.name");
    U32(expected, 8);
    expected.push_back('x');
    Put32(expected, 8);
    expected.insert(expected.end(), {'W', 'e', 'n', 'd', 'r', 'e', 'l', 0});
    expected.push_back('N');
    const Bytes& bytes = w.Bytes();
    EXPECT_EQ(Bytes(bytes.begin() + kFrameHeaderSize, bytes.end()), expected);
}

// One value of every type we read, as a server writes them.
Bytes EveryType() {
    Bytes b;
    U32(b, 4);
    Str(b, "alsa_output.pci");
    b.push_back('N');                                  // no string
    b.insert(b.end(), {'a', 3, 2, 0, 0, 0xBB, 0x80});  // sample format: format, channels, 48000 Hz
    b.insert(b.end(), {'m', 2, 1, 2});                 // channel map: front-left, front-right
    b.insert(b.end(), {'v', 2});
    Put32(b, 0x8000);
    Put32(b, 0x10000);
    b.insert(b.end(), {'1', '0'});  // true, false
    return b;
}

bool ReadEveryType(const Bytes& b) {
    PacketReader r(b.data(), b.size());
    std::uint32_t n = 0;
    std::string name, none;
    bool isNull = false, yes = false, no = true;
    SampleFormat sample;
    ChannelMap map;
    ChannelVolumes volumes;
    if (!(r.U32(n) && r.String(name) && r.String(none, &isNull) && r.Sample(sample) && r.Map(map) &&
          r.Volumes(volumes) && r.Boolean(yes) && r.Boolean(no)))
        return false;
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(name, "alsa_output.pci");
    EXPECT_TRUE(isNull);
    EXPECT_EQ(none, "");
    EXPECT_EQ(sample.format, 3);
    EXPECT_EQ(sample.channels, 2);
    EXPECT_EQ(sample.rate, 48000u);
    EXPECT_EQ(map.channels, 2);
    EXPECT_EQ(map.position[0], kPositionFrontLeft);
    EXPECT_EQ(map.position[1], kPositionFrontRight);
    EXPECT_EQ(volumes.channels, 2);
    EXPECT_EQ(volumes.value[0], 0x8000u);
    EXPECT_EQ(volumes.value[1], 0x10000u);
    EXPECT_TRUE(yes);
    EXPECT_FALSE(no);
    return true;
}

TEST(WireTest, EveryTypeReadsBack) { EXPECT_TRUE(ReadEveryType(EveryType())); }

// Every packet cut short fails, wherever the cut falls: inside a number,
// inside a string, between a tag and its value.
TEST(WireTest, EveryCutShortPacketFails) {
    const Bytes whole = EveryType();
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_FALSE(ReadEveryType(cut)) << "cut at " << size;
    }
}

TEST(WireTest, AValueOfAnotherTypeFailsThatReadAndEveryLaterOne) {
    std::uint32_t n = 0;
    std::string str;
    ChannelMap map;
    ChannelVolumes volumes;
    bool flag = false;
    struct Case {
        const char* what;
        Bytes bytes;  // a good number follows
        std::function<bool(PacketReader&)> read;
    };
    Bytes string;
    Str(string, "x");
    const Case cases[] = {
        {"a string where a number is asked for", string, [&](PacketReader& r) { return r.U32(n); }},
        {"a number where a string is asked for", {'L', 0, 0, 0, 1}, [&](PacketReader& r) { return r.String(str); }},
        {"a channel map of more channels than there can be",
         {'m', 33, 1, 2},
         [&](PacketReader& r) { return r.Map(map); }},
        {"volumes of more channels than there can be",
         {'v', 200, 0, 0, 0, 0},
         [&](PacketReader& r) { return r.Volumes(volumes); }},
        {"a number where a boolean is asked for", {'L', 0, 0, 0, 1}, [&](PacketReader& r) { return r.Boolean(flag); }},
        {"an unknown tag", {'?', 0, 0, 0, 0}, [&](PacketReader& r) { return r.U32(n); }},
    };
    for (const Case& c : cases) {
        Bytes b = c.bytes;
        U32(b, 5);
        PacketReader r(b.data(), b.size());
        EXPECT_FALSE(c.read(r)) << c.what;
        EXPECT_FALSE(r.U32(n)) << c.what;
        EXPECT_FALSE(r.Ok()) << c.what;
    }
    const Bytes unended = {'t', 'a', 'b'};
    PacketReader r(unended.data(), unended.size());
    EXPECT_FALSE(r.String(str)) << "a string with no end";
}

TEST(WireTest, FramesLongerThanAnyServerSendsAreRefused) {
    Bytes header;
    Put32(header, kMaxFrameLength + 1);
    Put32(header, 0xFFFFFFFF);
    header.resize(kFrameHeaderSize, 0);
    FrameHeader h;
    EXPECT_FALSE(ReadFrameHeader(header.data(), h));
    Bytes longest;
    Put32(longest, kMaxFrameLength);
    std::copy(longest.begin(), longest.end(), header.begin());
    EXPECT_TRUE(ReadFrameHeader(header.data(), h));
    EXPECT_EQ(h.length, kMaxFrameLength);
    EXPECT_EQ(h.channel, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace wendrel::pulse
