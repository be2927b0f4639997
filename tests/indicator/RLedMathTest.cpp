/*
 * Pins down the rounding of ExtendedQuotientProduct(a, b, c): a / b is rounded to a 64-bit
 * significand, multiplied by c, and the product rounded to the nearest integer with ties to even.
 * Tables of worked results check it on any host, including the two-stage chain where a masked
 * percentage feeds the lit count. The ExtendedHardware fixture then compares it with the host's
 * own long double arithmetic, and skips its tests where that type lacks a 64-bit significand.
 */
#include "indicator/RLedMath.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace wendrel {
namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// One call and its result. The hardware comparison reuses this type for its inputs but fills
// expected with 0 and never reads it.
struct Case {
    const char* what;
    std::int32_t a, b, c;
    // Needs 64 bits: -2^31 / 1 * -2^31 gives 2^62, far beyond the 32-bit arguments.
    std::int64_t expected;
};

// Break index R = (n, 100, BreakPos), percentage = (Position, MaxValue, 100),
// lit count L = (n, 100, P).
const Case kCases[] = {
    // n / 100 is rounded first, so decimal halves may or may not stay halves.
    {"R, n 30, BreakPos 35: 10.5 is a tie, to even", 30, 100, 35, 10},
    {"L, n 33, P 50: 16.5 is a tie, to even", 33, 100, 50, 16},
    {"L, n 30, P 95: lands just above 28.5", 30, 100, 95, 29},
    {"R, n 33, BreakPos 35: 11.55", 33, 100, 35, 12},
    {"L, n 21, P 150: lands just below 31.5", 21, 100, 150, 31},
    {"L, n 7, P 150: stays a tie at 10.5 (53 bits would give 11)", 7, 100, 150, 10},
    {"R, BreakPos 0", 33, 100, 0, 0},
    {"R, BreakPos 100", 33, 100, 100, 33},
    {"percentage of 300 out of 100", 300, 100, 100, 300},
    {"percentage of -1 out of 100", -1, 100, 100, -1},
    {"exact ties away from the hundredths: 1.5 up to 2", 3, 2, 1, 2},
    {"exact ties: 2.5 down to 2", 5, 2, 1, 2},
    {"exact ties: 0.5 down to 0", 1, 2, 1, 0},
    {"negative ties mirror positive ones: -2.5", -5, 2, 1, -2},
    {"negative ties mirror positive ones: -1.5", 3, -2, 1, -2},
    {"negative ties mirror positive ones: -0.5", 1, 2, -1, 0},
    {"two negatives make a positive", -3, -2, 1, 2},
    {"three negatives", -3, -2, -1, -2},
    {"zero dividend", 0, 7, 9, 0},
    {"zero factor", 7, 3, 0, 0},
    {"zero divisor is defined as 0", 5, 0, 100, 0},
    {"zero divisor with extremes", kMin, 0, kMin, 0},
    {"largest magnitude: -2^31 / 1 * -2^31", kMin, 1, kMin, std::int64_t{1} << 62},
    {"largest magnitude, negative", kMin, -1, kMin, -(std::int64_t{1} << 62)},
    {"(2^31 - 1)^2 is exact in 64 bits", kMax, 1, kMax, 4611686014132420609},
    {"-2^31 / (2^31 - 1) * (2^31 - 1) comes back", kMin, kMax, kMax, kMin},
    {"tiny quotient rounds to zero", 1, kMin, 1, 0},
    {"tiny quotient, large factor", 1, kMax, kMax, 1},
};

TEST(RLedMathTest, KnownValues) {
    for (const Case& c : kCases) {
        EXPECT_EQ(ExtendedQuotientProduct(c.a, c.b, c.c), c.expected)
            << c.what << " (" << c.a << " / " << c.b << " * " << c.c << ")";
    }
}

// The level window's bar: 33 segments, Position at k steps of 1310 out of
// 65535, then the low 8 bits of the percentage drive the lit count.
TEST(RLedMathTest, LevelWindowSteps) {
    struct Step {
        std::int32_t k;
        std::int64_t percent, lit;
    };
    // At k = 25, 32750 / 65535 * 100 is about 49.97 and rounds to 50; 33 / 100 * 50 is then the
    // tie 16.5, which goes to the even 16.
    const Step steps[] = {{0, 0, 0}, {1, 2, 1}, {10, 20, 7}, {25, 50, 16}, {35, 70, 23}, {50, 100, 33}};
    for (const Step& s : steps) {
        const std::int64_t percent = ExtendedQuotientProduct(s.k * 1310, 65535, 100) & 0xFF;
        EXPECT_EQ(percent, s.percent) << "k = " << s.k;
        EXPECT_EQ(ExtendedQuotientProduct(33, 100, static_cast<std::int32_t>(percent)), s.lit) << "k = " << s.k;
    }
    // Full scale and 50 steps (65500, about 99.95 percent) both round to 100, so they light the
    // same 33 segments.
    EXPECT_EQ(ExtendedQuotientProduct(65535, 65535, 100), 100);
}

// A maximum lowered below the position: the percentage wraps to its low 8 bits.
TEST(RLedMathTest, PercentageOutsideTheRangeWraps) {
    struct Wrap {
        std::int32_t position;
        std::int64_t percent, lit;
    };
    // For 300, 300 & 0xFF is 44 and 33 * 0.44 = 14.52 gives 15 lit; for -1 the mask leaves 255,
    // and 84.15 gives 84, more than the bar's 33 segments.
    const Wrap wraps[] = {{200, 200, 66}, {300, 44, 15}, {-1, 255, 84}, {-100, 156, 51}};
    for (const Wrap& w : wraps) {
        const std::int64_t percent = ExtendedQuotientProduct(w.position, 100, 100) & 0xFF;
        EXPECT_EQ(percent, w.percent) << "Position " << w.position;
        EXPECT_EQ(ExtendedQuotientProduct(33, 100, static_cast<std::int32_t>(percent)), w.lit)
            << "Position " << w.position;
    }
}

// Where the host has the 80-bit format, its hardware arithmetic is the
// reference: the soft version must agree with it everywhere.
class ExtendedHardware : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::numeric_limits<long double>::digits != 64) {
            GTEST_SKIP() << "long double has " << std::numeric_limits<long double>::digits
                         << " significand bits here, not 64";
        }
        // Division, product and llrint all obey the current rounding mode, so it must be
        // round-to-nearest for the comparison to hold. The earlier mode is kept for TearDown to
        // put back.
        saved_ = std::fegetround();
        ASSERT_EQ(std::fesetround(FE_TONEAREST), 0);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, which saved no mode, so there is nothing to
        // restore then.
        if (std::numeric_limits<long double>::digits == 64) {
            std::fesetround(saved_);
        }
    }

    // Requires b to be nonzero. The quotient is rounded before the multiplication, as in the soft
    // version; computing a * c / b instead could settle near-ties differently.
    static std::int64_t Hardware(std::int32_t a, std::int32_t b, std::int32_t c) {
        // volatile keeps each step a separate, rounded x87 operation.
        volatile long double quotient = static_cast<long double>(a) / static_cast<long double>(b);
        volatile long double product = quotient * static_cast<long double>(c);
        // Rounds by the mode set in SetUp, hence ties to even. The largest magnitude, 2^62, still
        // fits the result.
        return std::llrint(product);
    }

    int saved_ = FE_TONEAREST;
};

TEST_F(ExtendedHardware, AgreesOnEdgeAndPseudoRandomInputs) {
    const std::int32_t edges[] = {kMin, kMin + 1, -65536, -65535, -100, -3,    -2,    -1,      1,        2,   3,
                                  7,    33,       35,     100,    1310, 65535, 65536, 1 << 30, kMax - 1, kMax};
    std::vector<Case> inputs;
    for (std::int32_t a : edges) {
        for (std::int32_t b : edges) {
            for (std::int32_t c : edges) {
                inputs.push_back({"edge", a, b, c, 0});
            }
        }
    }
    // splitmix64: fixed seed, so every run checks the same inputs.
    std::uint64_t state = 0x57656E6472656CULL;
    // Advances the captured state on each call, so the order of calls decides which inputs come
    // out.
    auto next = [&state] {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    };
    auto any32 = [&next] { return static_cast<std::int32_t>(static_cast<std::uint32_t>(next())); };
    // Inclusive at both ends: for -300 and 300 the remainder modulo 601 is 0 to 600, giving -300
    // to 300. The span hi - lo + 1 is computed in 32 bits and must fit there.
    auto within = [&next](std::int32_t lo, std::int32_t hi) {
        return static_cast<std::int32_t>(lo +
                                         static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(hi - lo + 1)));
    };
    for (int i = 0; i < 1500; ++i) {
        // Braced initialisers are evaluated left to right, which keeps a, b and c the same from
        // run to run.
        inputs.push_back({"any", any32(), any32(), any32(), 0});
        inputs.push_back({"bar", within(-300, 300), 100, within(-300, 300), 0});
        inputs.push_back({"percent", within(-70000, 70000), within(-70000, 70000), 100, 0});
    }
    for (const Case& in : inputs) {
        // The random divisors can be 0, where the hardware would yield an infinity or NaN instead
        // of the defined 0; KnownValues covers that case.
        if (in.b == 0) {
            continue;
        }
        ASSERT_EQ(ExtendedQuotientProduct(in.a, in.b, in.c), Hardware(in.a, in.b, in.c))
            << in.what << ": " << in.a << " / " << in.b << " * " << in.c;
    }
}

// Every segment count and percentage a bar can have in practice.
TEST_F(ExtendedHardware, AgreesOnEveryBarOfUpTo1000Segments) {
    // The percentage is masked to its low 8 bits before it reaches the lit count, so 0 to 255
    // covers what p can be, wrapped values above 100 included.
    for (std::int32_t n = 0; n <= 1000; ++n) {
        for (std::int32_t p = 0; p <= 255; ++p) {
            ASSERT_EQ(ExtendedQuotientProduct(n, 100, p), Hardware(n, 100, p)) << n << " * " << p;
        }
    }
}

}  // namespace
}  // namespace wendrel
