// The level window as its rules describe it, written out by hand so that
// tests compare the program against the rules and not against itself.
#pragma once

#include <cstdint>

namespace wendrel::testing {

constexpr std::int32_t kWindowWidth = 26;
constexpr std::int32_t kWindowHeight = 163;

// The loudspeaker's outline: the columns of each row that are not key colour.
struct OutlineSpan {
    std::int32_t row, first, last;
};
constexpr OutlineSpan kLoudspeakerOutline[] = {
    {2, 13, 17}, {3, 11, 19}, {4, 10, 20}, {5, 4, 21},   {6, 3, 22},  {7, 2, 23},  {8, 1, 23},
    {9, 1, 2},   {9, 4, 24},  {10, 1, 24}, {11, 1, 24},  {12, 1, 24}, {13, 1, 24}, {14, 1, 24},
    {15, 2, 24}, {16, 4, 24}, {17, 5, 23}, {18, 5, 23},  {19, 5, 22}, {20, 5, 22}, {21, 6, 21},
    {22, 6, 20}, {23, 7, 19}, {24, 8, 18}, {25, 10, 16},
};

// Whether window pixel (x, y) is part of the window's visible shape: the
// loudspeaker, then the bar and the panel row below it.  Rows 0-1 and 26-28
// are cut away, and so is everything outside the 26 x 163 window.
constexpr bool InWindowShape(std::int32_t x, std::int32_t y) {
    if (x < 0 || x >= kWindowWidth || y < 0 || y >= kWindowHeight) return false;
    if (y >= 29) return true;
    for (const OutlineSpan& s : kLoudspeakerOutline)
        if (s.row == y && x >= s.first && x <= s.last) return true;
    return false;
}

// At any scale but 1x the loudspeaker is drawn from shapes, whose edge may
// fall a pixel either way of the 1x outline.  A 1x pixel whose eight
// neighbours are on its own side of the outline is clear of that edge: the
// drawn picture must agree with the 1x shape there.
enum class NearOutline { kInside, kOutside, kEdge };
constexpr NearOutline WindowShapeNear(std::int32_t x, std::int32_t y) {
    const bool here = InWindowShape(x, y);
    for (std::int32_t dy = -1; dy <= 1; ++dy)
        for (std::int32_t dx = -1; dx <= 1; ++dx)
            if (InWindowShape(x + dx, y + dy) != here) return NearOutline::kEdge;
    return here ? NearOutline::kInside : NearOutline::kOutside;
}

// 0x00RRGGBB colours the window shows.
constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kBtnFace = 0xF0F0F0;
constexpr std::uint32_t kRed = 0xFF0000, kDimRed = 0x7F0000, kLime = 0x00FF00, kDimLime = 0x007F00;
// Muted, both zones: lit and unlit grey.
constexpr std::uint32_t kMutedLit = 0xA0A0A0, kMutedUnlit = 0x505050;

// The bar sits at window rows 28-161: 33 segments of 22 x 2 pixels
// (columns 2-23, segment i on bar rows 4i-2 and 4i-1), segments 1-11 red,
// 12-33 green, the bottom `lit` segments in full colour, the rest dimmed,
// black between and around them.  Muted, the zones are one grey.
constexpr std::uint32_t ExpectedBarPixel(std::int32_t x, std::int32_t windowRow, int lit, bool muted = false) {
    const std::int32_t r = windowRow - 28;
    if (x < 2 || x > 23 || r < 2 || r > 131 || r % 4 < 2) return kBlack;
    const int segment = r / 4 + 1;
    const bool red = segment < 12;
    const bool on = segment > 33 - lit;
    if (muted) return on ? kMutedLit : kMutedUnlit;
    return red ? (on ? kRed : kDimRed) : (on ? kLime : kDimLime);
}

// Lit segment counts for right-channel levels, from the bar's worked example
// (k steps of 1310) and the extremes.
struct LitCase {
    std::uint32_t rightChannel;
    int lit;
};
constexpr LitCase kLitCases[] = {
    {0, 0}, {1310, 1}, {13100, 7}, {32750, 16}, {45850, 23}, {65535, 33},
};

}  // namespace wendrel::testing
