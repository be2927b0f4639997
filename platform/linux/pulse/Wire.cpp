// Packets of the sound server's protocol (see Wire.h).  Every number
// on the wire is big-endian; each value is preceded by a one-byte tag that
// names its type.
#include "platform/linux/pulse/Wire.h"

#include <cstring>

namespace wendrel::pulse {

namespace {

// The type tags of the values we write or read.
constexpr char kTagString = 't', kTagNullString = 'N', kTagU32 = 'L', kTagSampleFormat = 'a', kTagArbitrary = 'x',
               kTagChannelMap = 'm', kTagVolumes = 'v', kTagProperties = 'P', kTagTrue = '1', kTagFalse = '0';

// Putting the value together byte by byte works on any host byte order and alignment. The caller
// must have checked that four bytes are there.
std::uint32_t Load32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

PacketWriter::PacketWriter(std::uint32_t command, std::uint32_t tag) {
    bytes_.reserve(64);
    // The header's place is held with zeros until Bytes() fills it in, as the length is not known
    // yet.
    bytes_.resize(kFrameHeaderSize, 0);
    U32(command);
    U32(tag);
}

// Overwrites bytes 26 to 29 in place, so the packet keeps its length and can be given another tag
// later.
void PacketWriter::SetTag(std::uint32_t tag) {
    // The tag is the second value, after the command's five bytes and its own type byte.
    const std::size_t at = kFrameHeaderSize + 5 + 1;
    for (int b = 0; b < 4; ++b)
        bytes_[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(tag >> (24 - 8 * b));
}

void PacketWriter::Raw32(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<std::uint8_t>(v >> shift));
}

PacketWriter& PacketWriter::U32(std::uint32_t v) {
    Tag(kTagU32);
    Raw32(v);
    return *this;
}

PacketWriter& PacketWriter::Boolean(bool b) {
    Tag(b ? kTagTrue : kTagFalse);
    return *this;
}

PacketWriter& PacketWriter::String(const char* s) {
    if (!s) {
        Tag(kTagNullString);
        return *this;
    }
    Tag(kTagString);
    // The + 1 copies the terminating NUL, which is what marks the end on the wire, as no length is
    // sent. An empty string is thus a tag and one NUL, distinct from a null one.
    bytes_.insert(bytes_.end(), s, s + std::strlen(s) + 1);
    return *this;
}

PacketWriter& PacketWriter::Arbitrary(const void* data, std::size_t size) {
    Tag(kTagArbitrary);
    // The length goes without a type tag of its own, hence Raw32 and not U32.
    Raw32(static_cast<std::uint32_t>(size));
    const auto* b = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), b, b + size);
    return *this;
}

PacketWriter& PacketWriter::Volumes(const ChannelVolumes& v) {
    Tag(kTagVolumes);
    bytes_.push_back(v.channels);
    for (unsigned i = 0; i < v.channels && i < kChannelsMax; ++i) Raw32(v.value[i]);
    return *this;
}

PacketWriter& PacketWriter::Properties(std::initializer_list<std::pair<const char*, const char*>> properties) {
    Tag(kTagProperties);
    for (const auto& [key, value] : properties) {
        // A string value goes with its terminating NUL, as servers store it.
        const std::size_t size = std::strlen(value) + 1;
        String(key);
        // The size is sent twice, here as a tagged number and again inside Arbitrary: for the
        // value "ab" both are 3.
        U32(static_cast<std::uint32_t>(size));
        Arbitrary(value, size);
    }
    // A null string in place of a key ends the list.
    return String(nullptr);
}

const std::vector<std::uint8_t>& PacketWriter::Bytes() {
    // The length leaves out the header: a packet of just command and tag has 30 bytes and says 10.
    // It is worked out anew on each call, so values may still be added afterwards. The reference
    // returned is to the writer's own buffer.
    const auto length = static_cast<std::uint32_t>(bytes_.size() - kFrameHeaderSize);
    const std::uint32_t header[5] = {length, kPacketChannel, 0, 0, 0};
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b)
            bytes_[static_cast<std::size_t>(i * 4 + b)] = static_cast<std::uint8_t>(header[i] >> (24 - 8 * b));
    return bytes_;
}

bool PacketReader::Take(std::size_t n, const std::uint8_t*& at) {
    // Comparing with what remains, before moving p_, keeps the pointer within the packet however
    // large n is. Once ok_ is false, nothing more is read.
    if (!ok_ || static_cast<std::size_t>(end_ - p_) < n) return Fail();
    at = p_;
    p_ += n;
    return true;
}

bool PacketReader::Tag(char t) {
    const std::uint8_t* at = nullptr;
    if (!Take(1, at)) return false;
    return *at == static_cast<std::uint8_t>(t) || Fail();
}

bool PacketReader::U32(std::uint32_t& v) {
    const std::uint8_t* at = nullptr;
    if (!Tag(kTagU32) || !Take(4, at)) return false;
    v = Load32(at);
    return true;
}

bool PacketReader::String(std::string& s, bool* null) {
    const std::uint8_t* at = nullptr;
    if (!Take(1, at)) return false;
    if (*at == kTagNullString) {
        s.clear();
        if (null) *null = true;
        return true;
    }
    if (*at != kTagString) return Fail();
    // The search stops at the packet's end, so a string without its NUL fails instead of running
    // into memory beyond.
    const void* nul = std::memchr(p_, 0, static_cast<std::size_t>(end_ - p_));
    if (!nul) return Fail();
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - p_);
    s.assign(reinterpret_cast<const char*>(p_), length);
    p_ += length + 1;
    if (null) *null = false;
    return true;
}

bool PacketReader::Sample(SampleFormat& s) {
    const std::uint8_t* at = nullptr;
    // The six bytes are one for the format, one for the channels and four for the rate, with no
    // tags between them.
    if (!Tag(kTagSampleFormat) || !Take(6, at)) return false;
    s.format = at[0];
    s.channels = at[1];
    s.rate = Load32(at + 2);
    return true;
}

bool PacketReader::Map(ChannelMap& m) {
    const std::uint8_t* at = nullptr;
    if (!Tag(kTagChannelMap) || !Take(1, at)) return false;
    // The count is copied out because the next Take moves at to the positions. Checking it against
    // kChannelsMax must come before the memcpy, whose target is a fixed array.
    const std::uint8_t channels = *at;
    if (channels > kChannelsMax || !Take(channels, at)) return Fail();
    m.channels = channels;
    std::memcpy(m.position, at, channels);
    return true;
}

bool PacketReader::Volumes(ChannelVolumes& v) {
    const std::uint8_t* at = nullptr;
    if (!Tag(kTagVolumes) || !Take(1, at)) return false;
    const std::uint8_t channels = *at;
    // Two channels take 8 bytes. v is left untouched unless all of them are there.
    if (channels > kChannelsMax || !Take(std::size_t{channels} * 4, at)) return Fail();
    v.channels = channels;
    for (unsigned i = 0; i < channels; ++i) v.value[i] = Load32(at + 4 * i);
    return true;
}

bool PacketReader::Boolean(bool& b) {
    const std::uint8_t* at = nullptr;
    if (!Take(1, at)) return false;
    // The tag is itself the value, so no further byte follows, and any other tag is a failure.
    if (*at != kTagTrue && *at != kTagFalse) return Fail();
    b = *at == kTagTrue;
    return true;
}

// Reads the first 8 bytes, which the caller must have received. The header is filled in even when
// the result is false, and the channel is not judged here.
bool ReadFrameHeader(const std::uint8_t* bytes, FrameHeader& header) {
    header.length = Load32(bytes);
    header.channel = Load32(bytes + 4);
    return header.length <= kMaxFrameLength;
}

}  // namespace wendrel::pulse
