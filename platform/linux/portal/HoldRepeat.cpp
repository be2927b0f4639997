// Repeats of a held shortcut (see HoldRepeat.h).
#include "platform/linux/portal/HoldRepeat.h"

#include <algorithm>
#include <cstdint>

namespace wendrel::plat::portal {

namespace {
constexpr std::uint64_t kNever = UINT64_MAX;
}

HoldRepeat::Held* HoldRepeat::Find(int key) {
    const auto it = std::find_if(held_.begin(), held_.end(), [key](const Held& h) { return h.key == key; });
    return it == held_.end() ? nullptr : &*it;
}

void HoldRepeat::Activated(int key, std::uint64_t now, RepeatRate rate) {
    if (Held* h = Find(key)) {
        // Again with no Deactivated between: the portal repeats.
        h->repeated = true;
        portalRepeats_ = true;
        for (Held& other : held_) other.due = kNever;
        return;
    }
    const std::uint64_t due = RepeatsForPortal() ? now + rate.delayMs : kNever;
    held_.push_back(Held{key, now, false, due});
}

void HoldRepeat::Forget(int key) {
    std::erase_if(held_, [key](const Held& h) { return h.key == key; });
}

void HoldRepeat::Deactivated(int key, std::uint64_t now, RepeatRate rate) {
    Held* h = Find(key);
    if (!h) return;
    // Held long enough that a repeating portal would have repeated twice.
    if (!h->repeated && now - h->since >= std::uint64_t{rate.delayMs} + 2u * rate.intervalMs) portalHolds_ = true;
    Forget(key);
}

std::optional<int> HoldRepeat::TakeDue(std::uint64_t now, RepeatRate rate) {
    for (Held& h : held_) {
        if (h.due > now) continue;
        if (now - h.since >= kLongestHoldMs) {
            h.due = kNever;  // its release was lost: it stays held, unrepeated
            continue;
        }
        // Late wake-ups do not bunch up: the next repeat counts from now.
        h.due = now + std::max<std::uint32_t>(rate.intervalMs, 1);
        return h.key;
    }
    return std::nullopt;
}

std::uint64_t HoldRepeat::Deadline() const {
    std::uint64_t next = kNever;
    for (const Held& h : held_) next = std::min(next, h.due);
    return next;
}

void HoldRepeat::Reset() {
    held_.clear();
    portalRepeats_ = false;
    portalHolds_ = false;
}

}  // namespace wendrel::plat::portal
