// The band order every region keeps, checked on what a backend is handed:
// shared by the region arithmetic's tests and the skin shape's.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "ui/Region.h"

namespace wendrel::testing {

// The rectangles as the backends take them: none empty, none overlapping,
// in bands sorted top to bottom that share top and bottom, each band's
// rectangles sorted left to right.
inline void ExpectBanded(ui::HRGN region) {
    const std::vector<ui::TRect> rects = ui::RegionToShape(region).rects;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const ui::TRect& r = rects[i];
        ASSERT_TRUE(r.left < r.right && r.top < r.bottom) << "rectangle " << i << " is empty";
        if (i == 0) continue;
        const ui::TRect& p = rects[i - 1];
        const bool sameBand = r.top == p.top && r.bottom == p.bottom;
        ASSERT_TRUE(sameBand ? r.left >= p.right : r.top >= p.bottom) << "rectangle " << i << " is out of band order";
    }
}

}  // namespace wendrel::testing
