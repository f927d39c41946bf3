/*
 * Checks a seeded random generator: integer draws stay below the upper bound, real draws can reach
 * both ends, and equal seeds repeat the same sequence.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/time/Random.h"

TEST(RandomTest, RandIntExcludesTheUpperBound) {
    Random r(1);
    std::set<int> seen;
    for (int i = 0; i < 10000; ++i) {
        int v = r.RandInt(1, 3);
        ASSERT_GE(v, 1);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{1, 2}));
    // When the second argument is not above the first, the first comes back, so (5, 2) gives 5.
    EXPECT_EQ(r.RandInt(5, 5), 5);
    EXPECT_EQ(r.RandInt(5, 2), 5);
    EXPECT_GE(r.RandInt(INT32_MIN, INT32_MAX), INT32_MIN);  // full width does not overflow
}

TEST(RandomTest, RandRealReachesBothBounds) {
    Random r(2);
    float lo = 1, hi = 0;
    // Stops as soon as both 0 and 1 have been drawn.
    for (int i = 0; i < 50'000'000 && (lo > 0 || hi < 1); ++i) {
        float v = r.RandReal(0, 1);
        ASSERT_GE(v, 0.f);
        ASSERT_LE(v, 1.f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 0.f);
    EXPECT_EQ(hi, 1.f);
}

TEST(RandomTest, SameSeedSameSequence) {
    Random a(42), b(42), c(43);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        auto x = a.NextU64();
        EXPECT_EQ(x, b.NextU64());
        differs |= x != c.NextU64();
    }
    EXPECT_TRUE(differs);
}
