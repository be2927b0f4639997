// The outgoing packets (see OutQueue.h).
#include "platform/linux/pulse/OutQueue.h"

#include <algorithm>

namespace wendrel::pulse {

bool OutQueue::Append(const std::vector<std::uint8_t>& packet) { return Insert(starts_.end(), packet, false); }

bool OutQueue::PutAhead(const std::vector<std::uint8_t>& packet) {
    // Packets wholly sent are gone, so only the first can be partly sent:
    // the new one goes after it and after those put ahead before.
    auto at = starts_.begin();
    if (at != starts_.end() && sent_ > 0) ++at;
    while (at != starts_.end() && at->ahead) ++at;
    return Insert(at, packet, true);
}

bool OutQueue::Insert(std::vector<Start>::iterator before, const std::vector<std::uint8_t>& packet, bool ahead) {
    if (packet.size() > kMaxBytes - std::min(UnsentSize(), kMaxBytes)) return false;
    const std::size_t at = before == starts_.end() ? bytes_.size() : before->at;
    for (auto it = before; it != starts_.end(); ++it) it->at += packet.size();
    starts_.insert(before, {at, ahead});
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(at), packet.begin(), packet.end());
    return true;
}

void OutQueue::Sent(std::size_t n) {
    sent_ += std::min(n, UnsentSize());
    if (sent_ == bytes_.size()) {
        Clear();
        return;
    }
    // Drop the packets wholly sent, so that the queue holds only what
    // waits; the first left may be partly sent.
    auto first = starts_.begin();
    while (first + 1 != starts_.end() && (first + 1)->at <= sent_) ++first;
    const std::size_t drop = first->at;
    if (drop == 0) return;
    bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(drop));
    starts_.erase(starts_.begin(), first);
    for (Start& s : starts_) s.at -= drop;
    sent_ -= drop;
}

void OutQueue::Clear() {
    bytes_.clear();
    starts_.clear();
    sent_ = 0;
}

}  // namespace wendrel::pulse
