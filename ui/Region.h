// Regions: the layer's own sets of rectangles, with the handle-based calls
// that window shapes are built with.  A backend receives a finished region
// as a plat::Shape when it is handed to a window.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/Types.h"

namespace wendrel::ui {

// The rectangles are kept in bands, as the window systems keep theirs: sorted
// by top, a band being the run of rectangles that share one top and bottom,
// bands never overlapping one another, and the rectangles of a band sorted
// by left and apart from one another.  So a cut need only look at the bands
// it crosses, and a point at one band.
struct TRegionData {
    std::vector<TRect> rects;
};
using HRGN = TRegionData*;

enum : int { RGN_DIFF = 4, RGN_COPY = 5 };
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

// How many regions were made, freed and combined: lets a test see that a
// shape was built with the expected subtractions and that nothing leaked.
struct RegionCounters {
    long created = 0;
    long deleted = 0;
    long differences = 0;
    long Live() const { return created - deleted; }
};
RegionCounters& RegionStats();

HRGN CreateRectRgn(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
// dest := a - b (RGN_DIFF) or a (RGN_COPY); dest may be a.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
bool DeleteObject(HRGN region);
bool PtInRegion(HRGN region, std::int32_t x, std::int32_t y);
// The region's area in pixels.
std::int64_t RegionArea(HRGN region);
plat::Shape RegionToShape(HRGN region);

}  // namespace wendrel::ui
