/*
 * Checks the seeded generator behind platform::Random: draws follow from the seed given to
 * InitState, so each test seeds first and then looks at repeatability, bounds or coverage.
 */
#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using platform::Random;

namespace {
// Reseeding here makes the result independent of draws made earlier, so two calls can be compared
// whatever ran before them.
std::vector<int> Draws(int seed, int n) {
    Random::InitState(seed);
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(Random::Range(0, 1000));
    return out;
}
}  // namespace

TEST(Random, SameSeedGivesTheSameDraws) {
    EXPECT_EQ(Draws(7, 50), Draws(7, 50));
    EXPECT_NE(Draws(7, 50), Draws(8, 50));
}

TEST(Random, KnownSequenceIsStableAcrossBuilds) {
    // Courses are generated from these draws: a change here silently changes every level.
    EXPECT_EQ(Draws(1, 5), (std::vector<int>{42, 609, 141, 527, 354}));
}

TEST(Random, IntegerDrawStaysInItsHalfOpenRange) {
    Random::InitState(3);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = Random::Range(2, 6);
        ASSERT_GE(v, 2);
        ASSERT_LT(v, 6);
        seen.insert(v);
    }
    // 2, 3, 4 and 5 all came up; the upper bound 6 is excluded.
    EXPECT_EQ(seen.size(), 4u);
}

TEST(Random, EqualBoundsGiveTheLowerOne) {
    Random::InitState(3);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(-3, -3), -3);
}

TEST(Random, WideBoundsDoNotOverflow) {
    Random::InitState(9);
    for (int i = 0; i < 100; ++i) {
        // The width of this range, 4294967295, does not fit in a 32-bit int.
        int v = Random::Range(INT32_MIN, INT32_MAX);
        EXPECT_LT(v, INT32_MAX);
    }
}

TEST(Random, FloatDrawIncludesBothEnds) {
    Random::InitState(11);
    // Starting at the opposite ends lets the draws pull the two apart.
    float lo = 1, hi = 0;
    for (int i = 0; i < 200000; ++i) {
        float v = Random::Range(0.0f, 1.0f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, 1e-3f);
    EXPECT_GT(hi, 1 - 1e-3f);
    EXPECT_FLOAT_EQ(Random::Range(2.0f, 2.0f), 2.0f);
}
