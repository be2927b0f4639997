// The bytes waiting to go to the sound server, packet by packet, with a hard
// limit: a server that stops reading must not make us hold more and more.
// A packet may be put ahead of those not yet begun on the socket, so that a
// step's write never waits behind questions; one already partly sent is
// finished first, as the server reads whole frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wendrel::pulse {

class OutQueue {
public:
    // Far beyond what our few requests in flight take (a couple of hundred
    // bytes each): reaching it means the server has stopped reading.
    static constexpr std::size_t kMaxBytes = 64 * 1024;

    // False, with nothing queued, when the packet would take what waits to
    // go out past kMaxBytes.
    bool Append(const std::vector<std::uint8_t>& packet);
    // As Append, but the packet goes before every packet not yet begun,
    // behind those put ahead before it.
    bool PutAhead(const std::vector<std::uint8_t>& packet);

    // What has not gone out yet, from the first byte not taken.
    const std::uint8_t* Unsent() const { return bytes_.data() + sent_; }
    std::size_t UnsentSize() const { return bytes_.size() - sent_; }
    bool Empty() const { return UnsentSize() == 0; }
    // The socket took the next n bytes.
    void Sent(std::size_t n);
    void Clear();

private:
    struct Start {
        std::size_t at;  // where the packet begins in bytes_
        bool ahead;      // put ahead
    };
    bool Insert(std::vector<Start>::iterator before, const std::vector<std::uint8_t>& packet, bool ahead);

    std::vector<std::uint8_t> bytes_;
    std::vector<Start> starts_;
    std::size_t sent_ = 0;  // within the first packet: packets wholly sent are dropped
};

}  // namespace wendrel::pulse
