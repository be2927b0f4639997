#include "ui/Region.h"

#include <algorithm>
#include <utility>

namespace wendrel::ui {

RegionCounters& RegionStats() {
    static RegionCounters counters;
    return counters;
}

namespace {

bool Empty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

using Rects = std::vector<TRect>;
using Index = Rects::difference_type;

// The index one past the band that starts at i.
Index BandEnd(const Rects& rects, Index i) {
    const std::int32_t top = rects[static_cast<std::size_t>(i)].top;
    return std::partition_point(rects.begin() + i, rects.end(), [&](const TRect& r) { return r.top == top; }) -
           rects.begin();
}

// Appends rects[from, to) moved to the rows [top, bottom).
void CopyBand(const Rects& rects, Index from, Index to, std::int32_t top, std::int32_t bottom, Rects& out) {
    for (Index k = from; k < to; ++k) {
        const TRect& r = rects[static_cast<std::size_t>(k)];
        out.push_back({r.left, top, r.right, bottom});
    }
}

// Takes cut out of a banded list in place.  Only the bands that cut crosses
// are looked at, found by binary search; within a band that cut spans from
// top to bottom only the rectangles it overlaps are replaced, so cutting a
// skin row by row, left to right, touches a few rectangles at a time.  A
// band that cut covers only in part is split in up to three bands.
void SubtractBanded(Rects& rects, const TRect& cut) {
    if (Empty(cut)) return;
    // Kept between calls: a shape is built from many small cuts, and each
    // would otherwise allocate.
    thread_local Rects out;
    out.clear();
    Index from = -1, to = 0;
    Index i = std::partition_point(rects.begin(), rects.end(), [&](const TRect& r) { return r.bottom <= cut.top; }) -
              rects.begin();
    const auto n = static_cast<Index>(rects.size());
    while (i < n && rects[static_cast<std::size_t>(i)].top < cut.bottom) {
        const Index e = BandEnd(rects, i);
        const std::int32_t top = rects[static_cast<std::size_t>(i)].top;
        const std::int32_t bottom = rects[static_cast<std::size_t>(i)].bottom;
        // Within a band the rectangles are sorted by x and do not overlap,
        // so their right edges are sorted too.
        const Index j0 = std::partition_point(rects.begin() + i, rects.begin() + e,
                                              [&](const TRect& r) { return r.right <= cut.left; }) -
                         rects.begin();
        const Index j1 = std::partition_point(rects.begin() + j0, rects.begin() + e,
                                              [&](const TRect& r) { return r.left < cut.right; }) -
                         rects.begin();
        if (j0 == j1) {  // cut passes between this band's rectangles
            i = e;
            continue;
        }
        const bool spans = top >= cut.top && bottom <= cut.bottom;
        const Index s = spans ? j0 : i;
        const Index t = spans ? j1 : e;
        if (from < 0)
            from = s;
        else
            out.insert(out.end(), rects.begin() + to, rects.begin() + s);  // untouched bands in between
        const std::int32_t midTop = std::max(top, cut.top);
        const std::int32_t midBottom = std::min(bottom, cut.bottom);
        if (top < midTop) CopyBand(rects, i, e, top, midTop, out);
        CopyBand(rects, s, j0, midTop, midBottom, out);
        for (Index k = j0; k < j1; ++k) {
            const TRect& r = rects[static_cast<std::size_t>(k)];
            if (r.left < cut.left) out.push_back({r.left, midTop, cut.left, midBottom});
            if (r.right > cut.right) out.push_back({cut.right, midTop, r.right, midBottom});
        }
        CopyBand(rects, j1, t, midTop, midBottom, out);
        if (midBottom < bottom) CopyBand(rects, i, e, midBottom, bottom, out);
        to = t;
        i = e;
    }
    if (from < 0) return;
    // Replace rects[from, to) with out, moving the tail once.
    const auto replaced = static_cast<std::size_t>(to - from);
    if (out.size() > replaced)
        rects.insert(rects.begin() + to, out.size() - replaced, TRect{});
    else
        rects.erase(rects.begin() + from + static_cast<Index>(out.size()), rects.begin() + to);
    std::copy(out.begin(), out.end(), rects.begin() + from);
}

// The band holding row y, as [first, last) indices, or an empty range.
std::pair<Index, Index> BandAt(const Rects& rects, std::int32_t y) {
    const Index i =
        std::partition_point(rects.begin(), rects.end(), [&](const TRect& r) { return r.bottom <= y; }) - rects.begin();
    if (i == static_cast<Index>(rects.size()) || rects[static_cast<std::size_t>(i)].top > y) return {i, i};
    return {i, BandEnd(rects, i)};
}

int Kind(const TRegionData& d) {
    return d.rects.empty() ? NULLREGION : d.rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

}  // namespace

HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    auto* r = new TRegionData;
    // Like GDI, a rectangle given with its corners swapped is normalised.
    const TRect rect{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    if (!Empty(rect)) r->rects.push_back(rect);
    ++RegionStats().created;
    return r;
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    if (dest == nullptr || a == nullptr) return RGN_ERROR;
    if (mode == RGN_COPY) {
        if (dest != a) dest->rects = a->rects;
        return Kind(*dest);
    }
    if (mode != RGN_DIFF || b == nullptr) return RGN_ERROR;
    ++RegionStats().differences;
    if (dest == a && dest != b) {
        // In place: building a shape cuts one small rectangle at a time out
        // of a large region, and copying that region for each cut would make
        // the whole build quadratic.
        for (const TRect& cut : b->rects) SubtractBanded(dest->rects, cut);
        return Kind(*dest);
    }
    Rects result = a->rects;
    for (const TRect& cut : b->rects) SubtractBanded(result, cut);
    dest->rects.swap(result);
    return Kind(*dest);
}

bool DeleteObject(HRGN region) {
    if (region == nullptr) return false;
    delete region;
    ++RegionStats().deleted;
    return true;
}

bool PtInRegion(HRGN region, std::int32_t x, std::int32_t y) {
    if (region == nullptr) return false;
    const Rects& rects = region->rects;
    const auto [first, last] = BandAt(rects, y);
    const auto it =
        std::partition_point(rects.begin() + first, rects.begin() + last, [&](const TRect& r) { return r.right <= x; });
    return it != rects.begin() + last && it->left <= x;
}

std::int64_t RegionArea(HRGN region) {
    std::int64_t a = 0;
    if (region != nullptr)
        for (const TRect& r : region->rects) a += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    return a;
}

plat::Shape RegionToShape(HRGN region) {
    plat::Shape s;
    if (region != nullptr) s.rects = region->rects;
    return s;
}

}  // namespace wendrel::ui
