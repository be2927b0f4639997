// The server's replies read into their structs (see Replies.h), each in the
// order the server writes it.
#include "platform/linux/pulse/Replies.h"

namespace wendrel::pulse {

// Each parser chains its reads with &&, which runs them left to right and stops at the first
// failure, so reordering operands changes the layout read, and a false result can leave earlier
// fields already filled.
bool Parse(PacketReader& body, AuthReply& reply) { return body.U32(reply.version); }

bool Parse(PacketReader& body, ServerInfoReply& reply) {
    // MasterVolume uses only defaultSinkName, but the values before it must be read to reach it.
    return body.String(reply.packageName) && body.String(reply.packageVersion) && body.String(reply.userName) &&
           body.String(reply.hostName) && body.Sample(reply.sampleFormat) && body.String(reply.defaultSinkName) &&
           body.String(reply.defaultSourceName) && body.U32(reply.cookie);
}

bool Parse(PacketReader& body, SinkInfoReply& reply) {
    // Mute is read last, so success means it was really sent: OnSink relies on that when it sets
    // hasMute.
    return body.U32(reply.index) && body.String(reply.name) && body.String(reply.description) &&
           body.Sample(reply.sampleFormat) && body.Map(reply.channelMap) && body.U32(reply.ownerModule) &&
           body.Volumes(reply.volume) && body.Boolean(reply.mute);
}

// The type is stored whole; Facility() and Kind() mask it later, so an unfamiliar event still
// parses.
bool Parse(PacketReader& body, SubscribeEvent& event) { return body.U32(event.type) && body.U32(event.index); }

}  // namespace wendrel::pulse
