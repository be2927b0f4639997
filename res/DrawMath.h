// The arithmetic our drawings need.  The drawing program, which writes the
// committed pictures, takes it from the C maths library, so its output stays
// byte for byte what it was (it defines WENDREL_DRAW_WITH_LIBM).  The Linux
// program draws without that library: the few calls it made to it mapped
// all of libm, about 100 KiB of memory of our own where no other program on
// the screen maps it.  Square roots are one instruction there (the build
// turns off errno for maths), the rest is plain arithmetic; the pictures
// may differ from the library's in the last bit of a sample, which no pixel
// shows.
#pragma once

#include <cmath>

namespace wendrel::drawmath {

#if defined(WENDREL_DRAW_WITH_LIBM) || !defined(__linux__)

inline double Sqrt(double v) { return std::sqrt(v); }
inline double Hypot(double x, double y) { return std::hypot(x, y); }
inline long Lround(double v) { return std::lround(v); }
inline double Round(double v) { return std::round(v); }
inline double Sin(double v) { return std::sin(v); }
inline double Cos(double v) { return std::cos(v); }
// Whether the direction (x, y) is within `half` radians of the +x axis.
inline bool WithinAngle(double x, double y, double half) { return std::abs(std::atan2(y, x)) <= half; }

#else

inline double Sqrt(double v) { return __builtin_sqrt(v); }
inline double Hypot(double x, double y) { return Sqrt(x * x + y * y); }
// Halves away from zero, as lround does.
inline long Lround(double v) { return v >= 0 ? static_cast<long>(v + 0.5) : -static_cast<long>(-v + 0.5); }
inline double Round(double v) { return static_cast<double>(Lround(v)); }
// The series, for the small angles the drawings lean and open by (|v| <= 1:
// the twelfth term is below 1e-17 there).
inline double Sin(double v) {
    double term = v, sum = v;
    for (int k = 1; k < 12; ++k) {
        term *= -v * v / ((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}
inline double Cos(double v) {
    double term = 1, sum = 1;
    for (int k = 1; k < 12; ++k) {
        term *= -v * v / ((2 * k - 1) * (2 * k));
        sum += term;
    }
    return sum;
}
inline bool WithinAngle(double x, double y, double half) { return x >= Hypot(x, y) * Cos(half); }

#endif

}  // namespace wendrel::drawmath
