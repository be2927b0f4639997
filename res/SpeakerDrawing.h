// The level window's loudspeaker as shapes and shading that can be drawn at
// any size: every function takes a point in skin pixels at 1x (the centre of
// pixel (x, y) is (x + 0.5, y + 0.5)), so the drawing program samples it once
// a pixel for the shipped skin and the program samples it once a screen pixel
// at a monitor's scale.  Plain arithmetic only, no program types: the drawing
// program is built on its own from res/ as well.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdint>

#include "DrawMath.h"

namespace wendrel::skin {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
    friend auto operator<=>(const Rgb&, const Rgb&) = default;
};

// The skin: 27 x 166, the loudspeaker on the key colour silver, which the
// window shape cuts away, above a black-framed white panel whose top frame
// line is row 29.
constexpr int kSkinW = 27;
constexpr int kSkinH = 166;
constexpr int kPanelTop = 29;
constexpr Rgb kKey{192, 192, 192};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// The loudspeaker's greys stay inside this range.
constexpr int kGreyMin = 51;
constexpr int kGreyMax = 239;

inline int clampInt(double v, int lo, int hi) { return std::clamp(int(drawmath::Lround(v)), lo, hi); }

// Which part of the loudspeaker a point shows, and its shading: `v` is a grey
// level for the neutral parts and a 0..1 position on the blue-violet ramp for
// the tinted ones.
enum class Part { Magnet, Rim, Cone, Dome, Crescent };
struct Shade {
    Part part;
    double v;
};

inline bool tinted(Part p) { return p == Part::Magnet || p == Part::Crescent; }

// The front rim is an ellipse, taller than wide because we look at the
// speaker from the right, and leaning a little.
constexpr double kRimCx = 14.6, kRimCy = 13.9, kRimRx = 10.3, kRimRy = 12.2, kRimLean = 0.10;
// The dome sits left of the centre: the cone's apex is further back.  Its
// lower side is in shadow: the crescent between the dome's circle and a
// larger circle hanging below it.
constexpr double kDomeCx = 12.2, kDomeCy = 12.6, kDomeR = 3.5;
constexpr double kShadowCx = 12.4, kShadowCy = 13.9, kShadowR = 4.3;

// How far (px, py) is from the centre of a leaning ellipse, in units of its
// radii: below 1 inside.
inline double ellipseDistance(double px, double py, double cx, double cy, double rx, double ry, double lean) {
    const double dx = px - cx, dy = py - cy;
    const double c = drawmath::Cos(lean), s = drawmath::Sin(lean);
    const double u = dx * c + dy * s, v = -dx * s + dy * c;
    return drawmath::Sqrt((u / rx) * (u / rx) + (v / ry) * (v / ry));
}

inline double rimEllipse(double px, double py) {
    return ellipseDistance(px, py, kRimCx, kRimCy, kRimRx, kRimRy, kRimLean);
}

inline Shade shadeSpeaker(double px, double py) {
    const double e = rimEllipse(px, py);
    // Light comes from the upper left.
    const double lx = -0.6, ly = -0.8;

    if (e > 0.93 && px < 9.0 && py < 17.5) {
        // Magnet: a cylinder lying on its side behind the cone, lit from above;
        // t runs 0 (shadow) .. 1 (highlight) across its height.
        const double h = (py - 5.0) / 12.0;  // 0 at top, 1 at bottom
        double t = 1.0 - std::abs(h - 0.22) * 1.7;
        t -= 0.10 * (px - 1.0) / 8.0;
        // The back face of the cylinder, seen edge-on at the far left.
        if (px < 2.2) t = 0.30 + 0.25 * (1.0 - h);
        return {Part::Magnet, std::clamp(t, 0.0, 1.0)};
    }
    if (e > 0.78) {
        // Rim: a rolled surround.  Across the band its surface turns from facing
        // the centre (inner lip) to facing away (outer edge); it is bright where
        // that surface faces the light.
        const double dx = px - kRimCx, dy = py - kRimCy;
        const double len = std::max(1e-9, drawmath::Hypot(dx, dy));
        const double outward = (dx * lx + dy * ly) / len;               // +1 on the upper-left side
        const double across = std::clamp((e - 0.78) / 0.24, 0.0, 1.0);  // 0 inner lip .. 1 outer edge
        const double normal = (across - 0.45) * 2.0;                    // -0.9 inner .. +1.1 outer
        return {Part::Rim, 78.0 + 36.0 * outward * normal - 10.0 * across};
    }
    const double ddx = px - kDomeCx, ddy = py - kDomeCy;
    const double dd = drawmath::Hypot(ddx, ddy) / kDomeR;
    if (dd < 1.0) {
        const double nz = drawmath::Sqrt(std::max(0.0, 1.0 - dd * dd));
        const double nx = ddx / kDomeR, ny = ddy / kDomeR;
        const double lit = -(nx * lx + ny * ly) * 0.8 + nz * 0.4;
        return {Part::Dome, 205.0 + 42.0 * lit};
    }
    if (drawmath::Hypot(px - kShadowCx, py - kShadowCy) < kShadowR) {
        const double t = (py - kDomeCy) / (kShadowCy + kShadowR - kDomeCy);  // 0 upper .. 1 lower tip
        return {Part::Crescent, std::clamp(0.55 - 0.45 * t + 0.04 * (kDomeCx - px), 0.0, 1.0)};
    }
    // Cone: a hollow.  The wall under the rim's upper-left edge lies in its
    // shadow; the lower-right wall faces the light.
    const double dx = px - kDomeCx, dy = py - kDomeCy;
    const double len = std::max(1e-9, drawmath::Hypot(dx, dy));
    const double towardsLight = -(dx * lx + dy * ly) / len;      // +1 on the lower-right wall
    const double depth = std::clamp((e - 0.2) / 0.6, 0.0, 1.0);  // 0 near the apex .. 1 at the lip
    // A soft groove where the cone meets the dome's upper edge sets the dome off.
    const double groove = std::max(0.0, 1.0 - std::abs(dd - 1.15) / 0.35) * std::clamp(0.3 - ddy / kDomeR, 0.0, 1.0);
    return {Part::Cone,
            214.0 + 30.0 * towardsLight * depth - 24.0 * depth * depth + 10.0 * (1.0 - depth) - 26.0 * groove};
}

// The blue-violet ramp used by the magnet and the dome's crescent: red and
// green stay equal, blue leads.
// Sixteen steps are plenty for 70 pixels and leave the palette to the greys.
inline Rgb blueRamp(double t) {
    t = drawmath::Round(std::clamp(t, 0.0, 1.0) * 16.0) / 16.0;
    const double rg = 46.0 + 180.0 * t * t;
    const double b = 140.0 + 112.0 * drawmath::Sqrt(t);
    const int c = clampInt(rg, 0, 254);
    return Rgb{std::uint8_t(c), std::uint8_t(c), std::uint8_t(std::clamp(clampInt(b, 0, 255), c + 1, 255))};
}

inline int greyLevel(double v) {
    int g = clampInt(v, kGreyMin, kGreyMax);
    if (g == 192) g = v >= 192.0 ? 193 : 191;  // 192 is the key colour
    return g;
}

// The colour of a point of the loudspeaker, with no palette to fit.
inline Rgb speakerColour(double px, double py) {
    const Shade s = shadeSpeaker(px, py);
    if (tinted(s.part)) return blueRamp(s.v);
    const auto g = std::uint8_t(greyLevel(s.v));
    return Rgb{g, g, g};
}

// The loudspeaker's outline as geometry, for every size but 1x (where the
// shipped skin keeps its hand-made row spans): an ellipse around the rim,
// fitted to those spans (it leans more than the rim's shading does), united
// with the magnet, a box whose left corners are cut off diagonally, less the
// one-pixel hole through the magnet.  Sampled at 1x pixel centres it differs
// from the spans in 5 edge pixels.
constexpr double kOutlineCx = 14.4, kOutlineCy = 14.2, kOutlineRx = 10.2, kOutlineRy = 12.2, kOutlineLean = 0.30;

inline bool inSpeakerShape(double px, double py) {
    if (px >= 3.0 && px < 4.0 && py >= 9.0 && py < 10.0) return false;  // the hole
    if (ellipseDistance(px, py, kOutlineCx, kOutlineCy, kOutlineRx, kOutlineRy, kOutlineLean) < 1.0) return true;
    // The magnet: x 1..10, y 5..17; the top-left corner cut along
    // x + y = 9.5, the bottom-left one along the line (1, 15)-(4.5, 17).
    return px >= 1.0 && px < 10.0 && py >= 5.0 && py < 17.0 && px + py >= 9.5 &&
           2.0 * (px - 1.0) - 3.5 * (py - 15.0) >= 0.0;
}

}  // namespace wendrel::skin
