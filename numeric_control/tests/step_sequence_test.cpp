/*
 * Tests for StepSequence expansion: the pattern is repeated in every decade between the range's
 * ends, and an opposite-sign range returns only the pattern. Inserted values are kept sorted, with
 * duplicates placed after existing equal values. Open or degenerate ranges must still yield a
 * finite list of finite numbers, while a range with two finite ends expands in full.
 */
#include "step_sequence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvane::numeric {
namespace {

// The range is set before inserting because each Insert rebuilds the expansion against the current
// range; only the final list is returned.
std::vector<double> Expand(std::vector<double> pattern, double low, double high, double res = 0) {
    StepSequence s;
    s.SetRange(low, high, res);
    for (double p : pattern) s.Insert(p);
    return s.Expanded();
}

TEST(StepSequence, RepeatsThePatternInEveryDecade) {
    // Decades 0..2 over 1, 2, 5 give 1..100; 200 and 500 fall outside and are dropped.
    EXPECT_EQ(Expand({1, 2, 5}, 1, 100), (std::vector<double>{1, 2, 5, 10, 20, 50, 100}));
    EXPECT_EQ(Expand({1, 2, 5}, 1, 80), (std::vector<double>{1, 2, 5, 10, 20, 50}));
    // Insertion order does not matter, because the pattern is kept sorted.
    EXPECT_EQ(Expand({5, 1, 2}, 1, 80), (std::vector<double>{1, 2, 5, 10, 20, 50}));
    // A resolution above the low end puts low first and starts at the resolution.
    EXPECT_EQ(Expand({1, 5}, 0, 10, 0.1), (std::vector<double>{0, 0.1, 0.5, 1, 5, 10}));
}

TEST(StepSequence, OppositeSignsKeepThePattern) {
    // A range from -5 to 5 crosses zero, so the result is the sorted pattern with no decades
    // added.
    EXPECT_EQ(Expand({3, 1, 2}, -5, 5), (std::vector<double>{1, 2, 3}));
}

TEST(StepSequence, EqualValuesGoAfterTheExistingOnes) {
    StepSequence s;
    s.SetRange(-1, 1, 0);  // opposite signs: the expansion is the pattern
    for (double p : {2.0, 1.0, 2.0, 3.0}) s.Insert(p);
    EXPECT_EQ(s.Pattern(), (std::vector<double>{1, 2, 2, 3}));
}

TEST(StepSequence, OpenRangesStillGiveAFiniteList) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double low, high, resolution;
    } cases[] = {
        {"low and resolution 0", 0, 100, 0},
        {"high 0", 0, 0, 0},
        {"high negative", -10, -1, 0},
        {"high infinite", 1, inf, 0},
        {"low infinite", -inf, -1, 0},
        {"NaN high", 1, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto list = Expand({1, 2, 5}, c.low, c.high, c.resolution);
        // The bound 3 * (2 * 40 + 2) = 246 allows three mantissas for each decade of a capped
        // span, with some room to spare.
        EXPECT_LE(list.size(), 3u * (2 * StepSequence::kMaxDecades + 2));
        for (double v : list) EXPECT_TRUE(std::isfinite(v));
    }
    // Low and resolution 0 leave the start open, so it is set 40 decades below log10(100) = 2, at
    // -38; the list still ends at 100.
    const auto fromZero = Expand({1}, 0, 100, 0);
    EXPECT_EQ(fromZero.back(), 100);
    EXPECT_GT(fromZero.size(), 3u);
}

TEST(StepSequence, AFiniteRangeExpandsInFullHoweverWide) {
    // 61 decades: the cap for open ranges does not cut a range with two ends.
    const auto list = Expand({1}, 1e-30, 1e30);
    // Decades -30..30 with the single mantissa 1 give 61 values.
    ASSERT_EQ(list.size(), 61u);
    EXPECT_DOUBLE_EQ(list.front(), 1e-30);
    EXPECT_DOUBLE_EQ(list.back(), 1e30);
    // Decades -3..59 keep all three of 1, 2, 5 (63 × 3 = 189); in decade 60 only 1e60 fits, which
    // gives 190.
    EXPECT_EQ(Expand({1, 2, 5}, 1e-3, 1e60).size(), 3u * 63 + 1);
}

}  // namespace
}  // namespace orvane::numeric
