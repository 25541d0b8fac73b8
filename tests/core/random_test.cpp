/*
 * Pins the first five values for seed 1, checks that Seed restarts the sequence, and holds 10,000
 * values from another seed within 0 to kMax.
 */
#include "core/random.h"

#include <gtest/gtest.h>

TEST(Random, KnownSequenceRangeAndReseed) {
    RandomGenerator r(1);
    // The classic sequence for seed 1.
    const int want[] = {41, 18467, 6334, 26500, 19169};
    for (int w : want) EXPECT_EQ(r.Next(), w);
    r.Seed(1);
    EXPECT_EQ(r.Next(), 41);
    RandomGenerator wide(0xDEADBEEF);
    for (int i = 0; i < 10000; ++i) {
        int v = wide.Next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, RandomGenerator::kMax);
    }
}
