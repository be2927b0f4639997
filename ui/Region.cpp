#include "ui/Region.h"

#include <algorithm>

namespace wendrel::ui {

RegionCounters& RegionStats() {
    static RegionCounters counters;
    return counters;
}

namespace {

bool Empty(const TRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Appends the parts of r that lie outside cut.
void Subtract(const TRect& r, const TRect& cut, std::vector<TRect>& out) {
    const TRect i{std::max(r.left, cut.left), std::max(r.top, cut.top), std::min(r.right, cut.right),
                  std::min(r.bottom, cut.bottom)};
    if (Empty(i)) {
        out.push_back(r);
        return;
    }
    const TRect pieces[] = {
        {r.left, r.top, r.right, i.top},        // above
        {r.left, i.bottom, r.right, r.bottom},  // below
        {r.left, i.top, i.left, i.bottom},      // left of the cut
        {i.right, i.top, r.right, i.bottom},    // right of the cut
    };
    for (const TRect& p : pieces)
        if (!Empty(p)) out.push_back(p);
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
    std::vector<TRect> result = a->rects;
    for (const TRect& cut : b->rects) {
        std::vector<TRect> next;
        next.reserve(result.size() + 3);
        for (const TRect& r : result) Subtract(r, cut, next);
        result.swap(next);
    }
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
    return std::any_of(region->rects.begin(), region->rects.end(),
                       [&](const TRect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
}

std::int64_t RegionArea(HRGN region) {
    std::int64_t a = 0;
    if (region != nullptr)
        for (const TRect& r : region->rects)
            a += static_cast<std::int64_t>(r.right - r.left) * (r.bottom - r.top);
    return a;
}

plat::Shape RegionToShape(HRGN region) {
    plat::Shape s;
    if (region != nullptr) s.rects = region->rects;
    return s;
}

}  // namespace wendrel::ui
