// The loudspeaker motif drawn smoothly at any size, from shapes given on the
// same 16-unit grid as the 16 px pixel-art tray icon: each shape by signed
// distance (negative inside), 8 x 8 samples per pixel up to 64 px.  Shared by the
// resource drawing program (the 32 px application icon, the 64 px desktop
// icon) and by the program, which draws its tray icon afresh for each size a
// tray shows it at.  Only standard headers, so the drawing program still
// builds on its own; its output depends on every number here, byte for byte.
#pragma once

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawMath.h"

#include "SpeakerDrawing.h"

namespace wendrel::motif {

// One colour type for every drawing of ours: the skin's.
using Rgb = skin::Rgb;

// Straight (not premultiplied) alpha.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct V2 {
    double x, y;
};

inline double sdPolygon(V2 p, const V2* poly, std::size_t count) {
    double d = 1e9;
    bool inside = false;
    for (std::size_t i = 0, j = count - 1; i < count; j = i++) {
        const V2 a = poly[j], b = poly[i];
        const double ex = b.x - a.x, ey = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
        const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        d = std::min(d, drawmath::Hypot(wx - ex * t, wy - ey * t));
        if (((a.y > p.y) != (b.y > p.y)) && p.x < a.x + (p.y - a.y) * ex / ey) inside = !inside;
    }
    return inside ? -d : d;
}

inline double sdRoundRect(V2 p, double x0, double y0, double x1, double y1, double r) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double qx = std::abs(p.x - cx) - ((x1 - x0) / 2 - r), qy = std::abs(p.y - cy) - ((y1 - y0) / 2 - r);
    return drawmath::Hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
}

// A stroke along the arc of radius r around c, from -half to +half radians
// about the +x axis, with round ends.
inline double sdArc(V2 p, V2 c, double r, double half, double width) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    if (drawmath::WithinAngle(dx, dy, half)) return std::abs(drawmath::Hypot(dx, dy) - r) - width / 2;
    const double ex = c.x + r * drawmath::Cos(half), ey = drawmath::Sin(half) * r;
    const double d1 = drawmath::Hypot(p.x - ex, p.y - (c.y - ey)), d2 = drawmath::Hypot(p.x - ex, p.y - (c.y + ey));
    return std::min(d1, d2) - width / 2;
}

// A stroke along the segment from a to b, with round ends.
inline double sdSegment(V2 p, V2 a, V2 b, double width) {
    const double ex = b.x - a.x, ey = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
    const double t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    return drawmath::Hypot(wx - ex * t, wy - ey * t) - width / 2;
}

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

inline Colour over(Colour dst, double r, double g, double b, double a) {
    return {r * a + dst.r * (1 - a), g * a + dst.g * (1 - a), b * a + dst.b * (1 - a), a + dst.a * (1 - a)};
}

// The motif at a point of the 16-unit grid, one sample: the colour and
// whether it is covered.  `ow` is the outline width in grid units.  `waves`
// sound waves are drawn, the inner first (0, 1 or 2: the loudspeaker at a
// low level has fewer).  Muted, a red cross stands where the sound waves
// were, whatever the level.
inline Colour motifSample(V2 p, double ow, bool muted = false, int waves = 2) {
    Colour c;
    // A shape is drawn where its distance is under a bound; a sample further
    // than that bound (and a margin for rounding) from the box around the
    // shape is left out without working the distance out, which changes no
    // sample: most of a picture's samples lie far from most of its shapes,
    // and a tray draws a look the first time the level enters its band.
    constexpr double kMargin = 1e-6;
    const auto near = [&](double x0, double y0, double x1, double y1, double bound) {
        const double r = bound + kMargin;
        return p.x > x0 - r && p.x < x1 + r && p.y > y0 - r && p.y < y1 + r;
    };
    // The fill is worked out only where it shows.
    const auto layer = [&](double d, Rgb line, auto fill) {
        if (d < ow / 2) c = over(c, line.r, line.g, line.b, 1.0);
        if (d < -ow / 2) {
            const Rgb f = fill();
            c = over(c, f.r, f.g, f.b, 1.0);
        }
    };
    const Rgb outlineColour{24, 24, 56};
    const auto mix = [](Rgb a, Rgb b, double t) {
        t = std::clamp(t, 0.0, 1.0);
        return Rgb{std::uint8_t(drawmath::Lround(a.r + (b.r - a.r) * t)),
                   std::uint8_t(drawmath::Lround(a.g + (b.g - a.g) * t)),
                   std::uint8_t(drawmath::Lround(a.b + (b.b - a.b) * t))};
    };
    // Magnet: a blue-violet cylinder lit from above.
    if (near(0.4, 5.0, 4.6, 11.0, ow / 2)) {
        const double d = sdRoundRect(p, 0.4, 5.0, 4.6, 11.0, 0.7);
        layer(d, outlineColour, [&] {
            const double t = (p.y - 5.0) / 6.0;
            return t < 0.28 ? mix(Rgb{226, 226, 254}, Rgb{110, 110, 226}, t / 0.28)
                            : mix(Rgb{100, 100, 220}, Rgb{46, 46, 140}, (t - 0.28) / 0.72);
        });
    }
    // Cone, opening to the right, lit from the upper left.
    if (near(4.0, 1.7, 8.0, 14.3, ow / 2)) {
        static constexpr V2 kCone[] = {{4.0, 5.4}, {8.0, 1.7}, {8.0, 14.3}, {4.0, 10.6}};
        const double d = sdPolygon(p, kCone, std::size(kCone));
        layer(d, outlineColour, [&] {
            const double t = (p.y - 1.7) / 12.6;
            return mix(Rgb{244, 244, 246}, Rgb{146, 146, 158}, t * 1.1 - 0.05);
        });
    }
    // Its rim, seen edge-on: a narrow dark ellipse at the mouth.  Its
    // distance is the ellipse's own, scaled by 1.3 across: under ow / 2 only
    // within 1.3 + ow / 2 of the mouth across and 6.5 + 5 ow / 2 along it.
    if (near(6.7, 1.5 - 4 * ow / 2, 9.3, 14.5 + 4 * ow / 2, ow / 2)) {
        const double dx = (p.x - 8.0) / 1.3, dy = (p.y - 8.0) / 6.5;
        const double d = (drawmath::Hypot(dx, dy) - 1.0) * 1.3;
        layer(d, outlineColour, [&] { return mix(Rgb{128, 128, 140}, Rgb{72, 72, 86}, (p.y - 1.5) / 13.0); });
    }
    if (muted) {
        // Between the cone's mouth and the picture's edge with its outline
        // at every size, which keeps its edge on a red or a dark panel.
        const V2 m{12.0, 8.0};
        constexpr double arm = 2.3, width = 1.6;
        if (near(m.x - arm, m.y - arm, m.x + arm, m.y + arm, width / 2 + ow)) {
            const double d = std::min(sdSegment(p, V2{m.x - arm, m.y - arm}, V2{m.x + arm, m.y + arm}, width),
                                      sdSegment(p, V2{m.x - arm, m.y + arm}, V2{m.x + arm, m.y - arm}, width));
            layer(d - ow / 2, outlineColour, [] { return Rgb{220, 32, 32}; });
        }
        return c;
    }
    // Sound waves, the inner first: arcs 0.78 rad either side of +x, so
    // each lies right of 0.7 r and within 0.71 r of the centre's height
    // (cos 0.78 = 0.711, sin 0.78 = 0.703), give or take half its width.
    const Rgb wave{96, 112, 244};
    constexpr double kWaveRadii[] = {3.4, 6.2}, kWaveWidth = 1.15;
    const V2 centre{8.6, 8.0};
    for (int i = 0; i < waves && i < int(std::size(kWaveRadii)); ++i) {
        const double r = kWaveRadii[i];
        if (!near(centre.x + 0.7 * r, centre.y - 0.71 * r, centre.x + r, centre.y + 0.71 * r, kWaveWidth / 2)) continue;
        const double d = sdArc(p, centre, r, 0.78, kWaveWidth);
        if (d < 0) c = over(c, wave.r, wave.g, wave.b, 1.0);
    }
    return c;
}

// Renders the motif at n x n pixels, row by row, with straight alpha.  The
// outline keeps at least a pixel's width at every size, so small pictures
// keep their shape; it is about 1.5 px at 32 and 3 px at 64.  `ss` x `ss`
// samples a pixel: the shipped icons take 8 x 8 up to 64 px.  4 x 4 smooth
// an edge well enough for a tray and cost a quarter of the time, which the
// program spends while it starts and when the level first enters a band:
// the item draws a look's six sizes then (about 4 ms at 4 x 4 on a desktop
// machine of 2024, a 22 px slot's picture a quarter of a millisecond).
// `waves` as for motifSample; muted: the cross in place of the waves.
inline std::vector<Rgba> renderMotif(int n, int ss = 0, bool muted = false, int waves = 2) {
    if (ss <= 0) ss = n <= 64 ? 8 : 4;
    const double unit = 16.0 / n;
    const double ow = std::max(1.0, n / 22.0) * unit;
    std::vector<Rgba> out(std::size_t(n) * std::size_t(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const V2 p{(x + (sx + 0.5) / ss) * unit, (y + (sy + 0.5) / ss) * unit};
                    const Colour c = motifSample(p, ow, muted, waves);
                    r += c.r, g += c.g, b += c.b, a += c.a;
                }
            Rgba& o = out[std::size_t(y) * std::size_t(n) + std::size_t(x)];
            o.a = std::uint8_t(drawmath::Lround(a / (ss * ss) * 255.0));
            if (a > 0) {
                o.r = std::uint8_t(std::clamp(drawmath::Lround(r / a), 0L, 255L));
                o.g = std::uint8_t(std::clamp(drawmath::Lround(g / a), 0L, 255L));
                o.b = std::uint8_t(std::clamp(drawmath::Lround(b / a), 0L, 255L));
            }
        }
    return out;
}

}  // namespace wendrel::motif
