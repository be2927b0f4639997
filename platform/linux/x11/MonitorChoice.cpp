// Which monitor a point is on (see MonitorChoice.h).
#include "platform/linux/x11/MonitorChoice.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace wendrel::plat::x11 {

namespace {

// Turns the raw bytes of X replies and the items of root properties into rectangles and picks
// among them, without talking to the server itself. The two reply parsers yield the lists that
// ChooseMonitor weighs against each other, and DesktopWorkArea yields the optional area that
// WorkOn cuts to the chosen monitor. Rectangles are half-open throughout: right and bottom lie one
// past the last pixel, so one whose right equals its left holds nothing and is dropped. No state
// is kept between calls.
bool Usable(const Rect& r) { return r.left < r.right && r.top < r.bottom; }

// Copies the bytes out instead of casting the pointer, since an offset into a byte buffer need not
// be aligned for T. Nothing is checked here: the caller must know that sizeof(T) bytes exist at
// offset.
template <typename T>
T At(const std::vector<std::uint8_t>& data, std::size_t offset) {
    T v{};
    std::memcpy(&v, data.data() + offset, sizeof v);
    return v;
}

// A rectangle from a record's x, y (signed) and width, height (unsigned),
// 16 bits each, at offset.
Rect RectAt(const std::vector<std::uint8_t>& data, std::size_t offset) {
    // Widened before adding the size, so x = -1920 with width 1920 gives right = 0 and no sum
    // overflows.
    const std::int32_t x = At<std::int16_t>(data, offset), y = At<std::int16_t>(data, offset + 2);
    return Rect{x, y, x + At<std::uint16_t>(data, offset + 4), y + At<std::uint16_t>(data, offset + 6)};
}
bool Holds(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Squared distance from p to the rectangle, 0 inside it; 64-bit, as the
// corners may lie anywhere in 32 bits.
std::int64_t DistanceSquared(const Rect& r, Point p) {
    // Measured to the last pixel inside, right - 1: with right = 1920, p.x = 1920 is 1 away, so a
    // neighbour starting at 1920 wins with 0.
    const std::int64_t dx = p.x < r.left     ? std::int64_t{r.left} - p.x
                            : p.x >= r.right ? std::int64_t{p.x} - (r.right - 1)
                                             : 0;
    const std::int64_t dy = p.y < r.top       ? std::int64_t{r.top} - p.y
                            : p.y >= r.bottom ? std::int64_t{p.y} - (r.bottom - 1)
                                              : 0;
    return dx * dx + dy * dy;
}

std::vector<Rect> UsableOnly(const std::vector<Rect>& rects) {
    std::vector<Rect> out;
    std::copy_if(rects.begin(), rects.end(), std::back_inserter(out), Usable);
    return out;
}

// The first that holds p, else the nearest; none for an empty list.
std::optional<Rect> Nearest(const std::vector<Rect>& rects, Point p) {
    std::optional<Rect> best;
    std::int64_t bestDistance = std::numeric_limits<std::int64_t>::max();
    for (const Rect& r : rects) {
        const std::int64_t d = DistanceSquared(r, p);
        // Strictly less, so among overlapping or equally near rectangles the earlier one in the
        // list stays.
        if (d < bestDistance) {
            best = r;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace

Rect ChooseMonitor(Point p, const std::vector<Rect>& randrAll, const std::vector<Rect>& xineramaAll, Rect screen) {
    const std::vector<Rect> randr = UsableOnly(randrAll), xinerama = UsableOnly(xineramaAll);
    const bool randrHolds = std::any_of(randr.begin(), randr.end(), [p](const Rect& r) { return Holds(r, p); });
    const bool xineramaHolds =
        std::any_of(xinerama.begin(), xinerama.end(), [p](const Rect& r) { return Holds(r, p); });
    const std::vector<Rect>* heads = &randr;
    // The counts exclude unusable rectangles, so a zero-sized entry cannot tip the choice. With
    // equal counts RandR stays, even when neither list holds p.
    if (randr.empty() || xinerama.size() > randr.size() || (!randrHolds && xineramaHolds)) heads = &xinerama;
    if (heads->empty()) heads = &randr;
    // An empty list at this point means both were empty, which leaves the screen.
    if (const std::optional<Rect> m = Nearest(*heads, p)) return *m;
    return screen;
}

std::optional<Rect> DesktopWorkArea(const std::vector<long>& work, const std::vector<long>& current) {
    if (work.size() < 4) return std::nullopt;
    std::size_t desktop = current.empty() ? 0 : static_cast<std::size_t>(static_cast<std::uint32_t>(current[0]));
    // Desktop n needs items 4n to 4n + 3. With 8 items desktop 1 passes, while desktop 2 would
    // need 12 and falls back to the first entry, which the size check above guarantees.
    if (4 * desktop + 4 > work.size()) desktop = 0;
    // Read as 32-bit values: x and y may be negative on a desktop that
    // spans monitors left of or above the screen's origin.
    auto value = [&](std::size_t i) {
        return static_cast<std::int64_t>(static_cast<std::int32_t>(work[4 * desktop + i]));
    };
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    };
    const std::int64_t left = value(0), top = value(1);
    // Sizes are unsigned, unlike the corner. The sums are made in 64 bits and then clamped, so an
    // oversized width ends at the largest 32-bit value instead of wrapping negative.
    const std::int64_t w = static_cast<std::uint32_t>(work[4 * desktop + 2]);
    const std::int64_t h = static_cast<std::uint32_t>(work[4 * desktop + 3]);
    return Rect{clamp(left), clamp(top), clamp(left + w), clamp(top + h)};
}

Rect WorkOn(Rect monitor, const std::optional<Rect>& work) {
    if (!work) return monitor;
    // A work area from 0 to 3840 on a monitor from 1920 to 3840 is cut to 1920 to 3840. Where the
    // two do not meet, the edges cross and Usable rejects the result.
    const Rect clipped{std::max(work->left, monitor.left), std::max(work->top, monitor.top),
                       std::min(work->right, monitor.right), std::min(work->bottom, monitor.bottom)};
    return Usable(clipped) ? clipped : monitor;
}

std::vector<Rect> RandrMonitorsFrom(const std::vector<std::uint8_t>& data, std::uint32_t count) {
    constexpr std::size_t kRecord = 24;  // name, primary, automatic, outputs, x, y, width, height, size in mm
    std::vector<Rect> out;
    std::size_t at = 0;
    // The subtraction cannot wrap, because at advances only after the check below has shown that
    // the whole record fits.
    for (std::uint32_t i = 0; i < count && data.size() - at >= kRecord; ++i) {
        const std::size_t outputs = At<std::uint16_t>(data, at + 6);
        const Rect r = RectAt(data, at + 8);
        if (Usable(r)) out.push_back(r);
        // A record whose outputs are cut short still counts, but the next one cannot be located.
        // Otherwise a record with 2 outputs takes 24 + 8 = 32 bytes.
        if ((data.size() - at - kRecord) / 4 < outputs) break;
        at += kRecord + 4 * outputs;
    }
    return out;
}

std::vector<Rect> XineramaHeadsFrom(const std::vector<std::uint8_t>& data, std::uint32_t count) {
    constexpr std::size_t kRecord = 8;  // x, y, width, height
    std::vector<Rect> out;
    // Both limits apply: 20 bytes yield two records even if count says three.
    for (std::size_t i = 0; i < count && (i + 1) * kRecord <= data.size(); ++i) {
        const Rect r = RectAt(data, i * kRecord);
        if (Usable(r)) out.push_back(r);
    }
    return out;
}

}  // namespace wendrel::plat::x11
