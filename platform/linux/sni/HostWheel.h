// A status-notifier host's turn of the wheel, in the window layer's wheel
// units: 120 a notch, up positive.  Hosts pass the wheel on as their toolkit
// gave it, and the item's Scroll says nothing of how it counts:
//
//   - Qt's panels (KDE's, LXQt's) send the angle delta: 120 a notch, up
//     positive, parts of a notch from a fine wheel or a touchpad;
//   - waybar (GTK) sends its smooth scroll summed up to a whole number, at
//     least 1, down positive: one call a notch, which may read 1 or 2;
//   - GNOME Shell's extension sends each smooth-scroll event's delta
//     rounded down, down positive: a detented wheel's notch is exactly 1 or
//     -1, but a touchpad's or a fine wheel's parts of a notch come as a
//     stream of -1 going up and 0 going down.
//
// Which one it is shows in the deltas: one beyond kUnitsAbove is Qt's
// count, for good; a 0 is the rounding down, since no other host sends one.
// A part of a notch rounded down lies anywhere in [v, v + 1), so within a
// stream each call counts the middle of that, and a stream moves the level
// by about what its true deltas add up to, the same both ways.  And where a
// call's worth is a guess (all but Qt's count), the calls never move the
// level faster than a real wheel turns: one notch each kFastestNotchMs, with
// a few notches' head start, each way.
#pragma once

#include <cstdint>

namespace wendrel::plat::sni {

class HostWheel {
public:
    // One Scroll call's vertical delta as the host sent it, at `nowMs`: the
    // wheel units it stands for, 0 for none.
    std::int32_t Take(std::int32_t delta, std::uint64_t nowMs);
    // The item is shown anew, maybe to another host: learn its count again.
    void Reset() { *this = HostWheel{}; }

    // A delta beyond this is a count in wheel units.
    static constexpr std::int32_t kUnitsAbove = 10;
    // One call in wheel units moves at most this many notches: more than
    // the level's whole range.
    static constexpr std::int32_t kMostNotchesACall = 100;
    // Calls this close belong to one stream (a touchpad's, or a wheel spun
    // fast); a call after a longer pause is a notch of its own.
    static constexpr std::uint64_t kStreamGapMs = 100;
    // The fastest a detented wheel is turned, about 25 notches a second,
    // and the notches that may come at once after a pause.
    static constexpr std::uint64_t kFastestNotchMs = 40;
    static constexpr std::int32_t kHeadStartNotches = 3;

private:
    enum class Count : std::uint8_t { Notches, Units, RoundedDown };
    std::int32_t RoundedDownPart(std::int32_t delta, bool inStream);
    std::int32_t Limit(std::int32_t wheel, std::uint64_t nowMs);

    Count count_ = Count::Notches;
    bool called_ = false;
    std::uint64_t lastCallMs_ = 0;
    // What a notch taken whole counted beyond a part, should a stream follow.
    std::int32_t owed_ = 0;
    // What guessed calls may still move each way (up, down), in wheel units
    // times kFastestNotchMs, refilled as time passes: a turn back down is as
    // free as the turn up was, so a stream goes back as far as it went.
    std::int64_t allowance_[2] = {kMostAllowance, kMostAllowance};
    std::uint64_t allowanceAtMs_[2] = {0, 0};
    static constexpr std::int64_t kMostAllowance = std::int64_t{kHeadStartNotches} * 120 * kFastestNotchMs;
};

}  // namespace wendrel::plat::sni
