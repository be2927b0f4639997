#pragma once

#include <cstdint>

namespace wendrel {

// The LED bar's three numbers (break index, percentage, lit count) are each a
// quotient followed by a product, worked out with a 64-bit binary significand
// (the x87 extended format) and rounded to nearest, ties to even, at every
// step.  The halfway cases depend on exactly that rounding, so it is done here
// in integer arithmetic: the hardware cannot be trusted to give it everywhere
// (long double is 64 or 128 bits on some targets, and some Windows runtimes
// set the x87 precision control to 53 bits).
//
// Returns the nearest integer (ties to even) to  round64(round64(a / b) * c),
// where round64 rounds a real number to the nearest value with a 64-bit binary
// significand, ties to even.  Negative values round symmetrically.  The result
// always fits: its magnitude is at most 2^62.
//
// b == 0 has no meaningful answer (the hardware would give an infinity or a
// NaN); the function returns 0 then, and callers that can see a zero divisor
// decide for themselves what that means for them.
std::int64_t ExtendedQuotientProduct(std::int32_t a, std::int32_t b, std::int32_t c);

}  // namespace wendrel
