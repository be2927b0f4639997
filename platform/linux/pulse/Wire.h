// The sound server's native protocol, as far as the master volume needs it:
// the frame around each packet, the tagged values inside one, and the
// numbers of the commands, events and channel positions.  PulseAudio and
// PipeWire's pulse server both speak it.
//
// Speaking it ourselves, over one socket, instead of through libpulse keeps
// some twenty libraries (sound file codecs, D-Bus, systemd, crypto) out of a
// program that only ever reads and sets one level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wendrel::pulse {

// The version whose packets we read and write; servers answer every client
// in the layout of its version, and older servers are read in theirs.
constexpr std::uint32_t kProtocolVersion = 35;
constexpr std::uint32_t kVersionMask = 0x0000FFFF;  // the high bits carry shared-memory flags
constexpr std::uint32_t kMinServerVersion = 13;     // the first with property lists for the client's name

constexpr std::size_t kFrameHeaderSize = 20;          // length, channel, offset high, offset low, flags
constexpr std::uint32_t kPacketChannel = 0xFFFFFFFF;  // control packets; other channels carry audio
// Servers accept frames of up to 16 MiB, but the longest we are ever sent,
// a sink's description with its properties and ports, is a few KiB: a
// longer frame is a server's fault, and refusing it keeps what a hostile
// one can make us hold for a frame to 1 MiB.
constexpr std::uint32_t kMaxFrameLength = 1u << 20;
constexpr std::size_t kCookieSize = 256;
constexpr std::uint16_t kDefaultPort = 4713;

constexpr std::uint32_t kInvalidIndex = 0xFFFFFFFF;
constexpr std::uint32_t kVolumeNorm = 0x10000;    // 100 %
constexpr std::uint32_t kVolumeMax = 0x7FFFFFFF;  // the most a server takes
constexpr unsigned kChannelsMax = 32;

enum Command : std::uint32_t {
    kCommandError = 0,
    kCommandReply = 2,
    kCommandAuth = 8,
    kCommandSetClientName = 9,
    kCommandGetServerInfo = 20,
    kCommandGetSinkInfo = 21,
    kCommandSubscribe = 35,
    kCommandSetSinkVolume = 36,
    kCommandSetSinkMute = 39,
    kCommandSubscribeEvent = 66,
};

// Subscription masks, and the facility and kind an event's type carries.
enum : std::uint32_t { kMaskSink = 0x0001, kMaskServer = 0x0080 };
enum : std::uint32_t {
    kFacilityMask = 0x0F,
    kFacilitySink = 0,
    kFacilityServer = 7,
    kEventKindMask = 0x30,
    kEventNew = 0x00,
    kEventChange = 0x10,
    kEventRemove = 0x20,
};

enum : std::uint8_t { kPositionMono = 0, kPositionFrontLeft = 1, kPositionFrontRight = 2 };

struct ChannelMap {
    std::uint8_t channels = 0;
    std::uint8_t position[kChannelsMax] = {};
};

struct ChannelVolumes {
    std::uint8_t channels = 0;
    std::uint32_t value[kChannelsMax] = {};
};

// A stream's sample format; servers describe their sinks with one.
struct SampleFormat {
    std::uint8_t format = 0;
    std::uint8_t channels = 0;
    std::uint32_t rate = 0;
};

// One request: the frame, the command and its tag, then the values put in
// order.  Bytes() gives the whole packet, ready to send.
class PacketWriter {
public:
    explicit PacketWriter(std::uint32_t command, std::uint32_t tag = 0);
    // The tag that the reply will carry; the connection sets it as it sends.
    void SetTag(std::uint32_t tag);
    PacketWriter& U32(std::uint32_t v);
    // Null for the protocol's "no string".
    PacketWriter& String(const char* s);
    PacketWriter& Boolean(bool b);
    PacketWriter& Arbitrary(const void* data, std::size_t size);
    PacketWriter& Volumes(const ChannelVolumes& v);
    // A property list of string values.
    PacketWriter& Properties(std::initializer_list<std::pair<const char*, const char*>> properties);
    const std::vector<std::uint8_t>& Bytes();

private:
    void Tag(char t) { bytes_.push_back(static_cast<std::uint8_t>(t)); }
    void Raw32(std::uint32_t v);

    std::vector<std::uint8_t> bytes_;
};

// The values of one received packet, read in order.  A value of another
// type than asked for, or one that runs past the end, fails that read and
// every later one, so a reader checks once, after its last read.
class PacketReader {
public:
    PacketReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    bool U32(std::uint32_t& v);
    // A null string reads as empty, with null set when asked for.
    bool String(std::string& s, bool* null = nullptr);
    bool Sample(SampleFormat& s);
    bool Map(ChannelMap& m);
    bool Volumes(ChannelVolumes& v);
    bool Boolean(bool& b);
    bool Ok() const { return ok_; }

private:
    bool Tag(char t);
    bool Take(std::size_t n, const std::uint8_t*& at);
    bool Fail() { return ok_ = false; }

    const std::uint8_t* p_;
    const std::uint8_t* end_;
    bool ok_ = true;
};

// A frame header's length and channel; false when it is not one we can
// take (longer than any server sends).
struct FrameHeader {
    std::uint32_t length = 0;
    std::uint32_t channel = 0;
};
bool ReadFrameHeader(const std::uint8_t* bytes, FrameHeader& header);

}  // namespace wendrel::pulse
