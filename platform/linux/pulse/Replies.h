// What the sound server says, as typed values: each reply (and the one event
// we subscribe to) is read into its own struct in one place, by a parser
// that knows its layout, instead of by whoever needs a field, value by value.
//
// A parser reads the fields every server of our minimum version sends, in
// order, and returns false on a reply cut short or carrying a value of
// another type; a reply may go on past them (later versions add fields at
// the end), and what follows is left unread.  It never reads past the
// packet: PacketReader checks every length.
#pragma once

#include "platform/linux/pulse/Wire.h"

#include <cstdint>
#include <string>

namespace wendrel::pulse {

// AUTH: the protocol version the server speaks, with flags in the high bits.
struct AuthReply {
    std::uint32_t version = 0;
    std::uint32_t Version() const { return version & kVersionMask; }
};

// GET_SERVER_INFO.  The default sink's name is empty while the server has
// none.
struct ServerInfoReply {
    std::string packageName;
    std::string packageVersion;
    std::string userName;
    std::string hostName;
    SampleFormat sampleFormat;
    std::string defaultSinkName;
    std::string defaultSourceName;
    std::uint32_t cookie = 0;
};

// GET_SINK_INFO, as far as the level needs it: up to the mute flag, which
// every version sends; the latency, ports and the like come after.
struct SinkInfoReply {
    std::uint32_t index = kInvalidIndex;
    std::string name;
    std::string description;
    SampleFormat sampleFormat;
    ChannelMap channelMap;
    std::uint32_t ownerModule = kInvalidIndex;
    ChannelVolumes volume;
    bool mute = false;
};

// SUBSCRIBE_EVENT, sent unasked: what changed (facility and kind) and the
// index of the object it concerns.
struct SubscribeEvent {
    std::uint32_t type = 0;
    std::uint32_t index = kInvalidIndex;
    std::uint32_t Facility() const { return type & kFacilityMask; }
    std::uint32_t Kind() const { return type & kEventKindMask; }
};

// Each reads its values from where the body is (after the command and the
// tag); false, with the reply to be dropped, when they are not all there.
bool Parse(PacketReader& body, AuthReply& reply);
bool Parse(PacketReader& body, ServerInfoReply& reply);
bool Parse(PacketReader& body, SinkInfoReply& reply);
bool Parse(PacketReader& body, SubscribeEvent& event);

}  // namespace wendrel::pulse
