#include "indicator/RLedMath.h"

#include <bit>

namespace wendrel {

namespace {

// A non-negative binary floating-point value: sig * 2^exp.
struct Binary {
    std::uint64_t sig;
    int exp;
};

std::uint64_t Magnitude(std::int32_t v) {
    const std::int64_t wide = v;
    return static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
}

// Moves a 1..2^32-1 value up so that its top bit is bit 31; returns the shift.
int NormalizeTo32Bits(std::uint64_t& v) {
    const int shift = 32 - static_cast<int>(std::bit_width(v));
    v <<= shift;
    return shift;
}

// round64(a / b) for a, b in 1 .. 2^31, by binary long division: 64 quotient
// bits, then one more bit and the remainder decide the rounding.
Binary RoundedQuotient(std::uint64_t a, std::uint64_t b) {
    const int shiftA = NormalizeTo32Bits(a);
    const int shiftB = NormalizeTo32Bits(b);
    // a / b (original) == (a / b) (normalized) * 2^(shiftB - shiftA); the
    // normalized ratio lies in (1/2, 2).  Bring it into [1, 2) so the first
    // quotient bit is the leading one.
    int exp = shiftB - shiftA;
    std::uint64_t rem = a;  // stays below 2^33
    if (rem < b) {
        rem <<= 1;
        --exp;
    }
    std::uint64_t sig = 0;
    for (int i = 0; i < 64; ++i) {
        sig <<= 1;
        if (rem >= b) {
            rem -= b;
            sig |= 1;
        }
        rem <<= 1;
    }
    // rem is now twice the remainder: compare it with b to see where the
    // discarded tail lies relative to half a unit in the last place.
    if (rem > b || (rem == b && (sig & 1) != 0)) {
        ++sig;
        if (sig == 0) {  // carried out of the 64 bits
            sig = std::uint64_t{1} << 63;
            ++exp;
        }
    }
    return {sig, exp - 63};
}

// round64(q * c) for c in 1 .. 2^31; the exact product has at most 96 bits.
Binary RoundedProduct(Binary q, std::uint64_t c) {
    const std::uint64_t low = (q.sig & 0xFFFFFFFFu) * c;
    const std::uint64_t mid = (q.sig >> 32) * c;
    // product == hi * 2^64 + lo
    std::uint64_t hi = mid >> 32;
    std::uint64_t lo = (mid << 32) + low;
    if (lo < low) {
        ++hi;
    }
    if (hi == 0) {
        return {lo, q.exp};  // 64 bits or fewer: exact
    }
    const int drop = static_cast<int>(std::bit_width(hi));  // 1 .. 32 bits fall off the bottom
    std::uint64_t sig = (hi << (64 - drop)) | (lo >> drop);
    const std::uint64_t tail = lo & ((std::uint64_t{1} << drop) - 1);
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    int exp = q.exp + drop;
    if (tail > half || (tail == half && (sig & 1) != 0)) {
        ++sig;
        if (sig == 0) {
            sig = std::uint64_t{1} << 63;
            ++exp;
        }
    }
    return {sig, exp};
}

// The nearest integer to v, ties to even.
std::uint64_t RoundToInteger(Binary v) {
    if (v.exp >= 0) {
        return v.sig << v.exp;  // callers keep the value below 2^63
    }
    const int shift = -v.exp;
    if (shift > 64) {
        return 0;  // below 2^64 * 2^-65, i.e. under one half
    }
    const std::uint64_t whole = shift == 64 ? 0 : v.sig >> shift;
    const std::uint64_t fraction = shift == 64 ? v.sig : v.sig & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (fraction > half || (fraction == half && (whole & 1) != 0)) {
        return whole + 1;
    }
    return whole;
}

}  // namespace

std::int64_t ExtendedQuotientProduct(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (b == 0 || a == 0 || c == 0) {
        return 0;
    }
    // Round-to-nearest-even is symmetric about zero, so work on magnitudes and
    // put the sign back at the end.
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    const Binary quotient = RoundedQuotient(Magnitude(a), Magnitude(b));
    const Binary product = RoundedProduct(quotient, Magnitude(c));
    // |a / b| <= 2^31 and |c| <= 2^31, so the magnitude is at most 2^62.
    const auto magnitude = static_cast<std::int64_t>(RoundToInteger(product));
    return negative ? -magnitude : magnitude;
}

}  // namespace wendrel
