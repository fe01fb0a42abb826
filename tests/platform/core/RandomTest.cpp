#include "platform/core/Random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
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

// Bounds whose distance does not fit in 32 bits: every draw lies in the half-open range (from the first
// bound, towards the second), and the draws reach every quarter of it, which a span or a sum that wrapped
// around would not.
TEST(Random, WideBoundsDoNotOverflow) {
    struct Bounds {
        int32_t a, b;
    };
    for (const Bounds& c : {Bounds{INT32_MIN, INT32_MAX}, Bounds{-2000000000, 2000000000},
                            Bounds{INT32_MAX, INT32_MIN}, Bounds{2000000000, -2000000000}}) {
        SCOPED_TRACE(std::to_string(c.a) + " .. " + std::to_string(c.b));
        Random::InitState(9);
        const int64_t lo = std::min<int64_t>(c.a, c.b), hi = std::max<int64_t>(c.a, c.b);
        std::set<int64_t> quarters;
        for (int i = 0; i < 100; ++i) {
            const int64_t v = Random::Range(c.a, c.b);
            if (c.a < c.b) {
                ASSERT_GE(v, lo);
                ASSERT_LT(v, hi);
            } else {
                ASSERT_GT(v, lo);
                ASSERT_LE(v, hi);
            }
            quarters.insert((v - lo) * 4 / (hi - lo + 1));
        }
        EXPECT_EQ(quarters.size(), 4u);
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
