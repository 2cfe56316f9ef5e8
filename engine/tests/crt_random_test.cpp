/*
 * Checks CrtRandom against a fixed sequence for seed 1, keeps 10000 draws within 0..kMax, and
 * shows that calling Seed on an existing generator gives the same sequence as constructing one
 * with that seed.
 */
#include "crt_random.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(CrtRandom, ReproducesTheRuntimeSequenceForSeedOne) {
    CrtRandom r;
    r.Seed(1);
    for (int expected : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(r.Next(), expected);
}

TEST(CrtRandom, StaysInRangeAndReseedsToTheSameSequence) {
    CrtRandom a(12345), b(0);
    for (int k = 0; k < 10000; ++k) {
        const int v = a.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, CrtRandom::kMax);
    }
    b.Seed(12345);
    CrtRandom c(12345);
    for (int k = 0; k < 100; ++k) EXPECT_EQ(b.Next(), c.Next());
}

}  // namespace
}  // namespace orvane
