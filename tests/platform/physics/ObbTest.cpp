/*
 * Checks the overlap and ray tests for turned boxes. Hand-made pairs just inside and just outside
 * contact fix the answers of ObbOverlap, and single boxes fix the bounds and the ray's distance
 * and normal. Boxes turned only about y are then compared with ObbOverlapSat, first in chosen edge
 * cases and then in many random pairs, since ObbOverlap has to give the same answer by its shorter
 * way.
 */
#include "common/CaseName.h"

#include "platform/physics/Obb.h"

#include <gtest/gtest.h>

#include <random>

namespace platform {
namespace {

// Box A stays at the origin, as only the offset between the two matters. Angles are in degrees and
// sizes are half extents.
struct OverlapCase {
    const char* name;
    Vec3 centerB;
    Vec3 eulerA, eulerB;
    Vec3 halfA, halfB;
    bool overlaps;
};
using testcases::PrintTo;

class ObbOverlapTest : public testing::TestWithParam<OverlapCase> {};

TEST_P(ObbOverlapTest, MatchesTheBoxesNotTheirBounds) {
    const OverlapCase& c = GetParam();
    Obb a = Obb::FromPose({0, 0, 0}, math::FromEuler(c.eulerA), c.halfA);
    Obb b = Obb::FromPose(c.centerB, math::FromEuler(c.eulerB), c.halfB);
    EXPECT_EQ(ObbOverlap(a, b), c.overlaps);
    // The answer must not depend on which box comes first.
    EXPECT_EQ(ObbOverlap(b, a), c.overlaps);
}

// Half extents of 0.5 make a unit cube, so two upright ones touch at a distance of 1.
const Vec3 kHalf{0.5f};

// Touching counts as apart, and the near misses sit close around the limit. An upright cube and
// one turned 45 degrees meet at 0.5 + 0.7071 = 1.2071, so 1.22 is apart and 1.15 overlaps. Two
// ridges meet at 2 * 0.7071 = 1.4142, between 1.35 and 1.45.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObbOverlapTest,
    testing::Values(
        OverlapCase{"Same", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, kHalf, kHalf, true},
        OverlapCase{"Apart", {2, 0, 0}, {0, 0, 0}, {0, 0, 0}, kHalf, kHalf, false},
        OverlapCase{"Touching", {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, kHalf, kHalf, false},
        OverlapCase{"JustInside", {0.99f, 0, 0}, {0, 0, 0}, {0, 0, 0}, kHalf, kHalf, true},
        OverlapCase{"Contained", {0.1f, 0.1f, 0}, {0, 0, 0}, {0, 0, 0}, {3, 3, 3}, kHalf, true},
        // Both turned 45 degrees: bounds overlap, boxes face each other 1.7 apart.
        OverlapCase{"TurnedSideBySide", {1.2f, 0, 1.2f}, {0, 45, 0}, {0, 45, 0}, kHalf, kHalf, false},
        OverlapCase{"TurnedClose", {0.6f, 0, 0.6f}, {0, 45, 0}, {0, 45, 0}, kHalf, kHalf, true},
        // A corner of one turned box reaching towards a face of an upright one.
        OverlapCase{"CornerShort", {1.22f, 0, 0}, {0, 0, 0}, {0, 45, 0}, kHalf, kHalf, false},
        OverlapCase{"CornerIn", {1.15f, 0, 0}, {0, 0, 0}, {0, 45, 0}, kHalf, kHalf, true},
        // Tilted about different axes, a ridge of one passes over a ridge of the other: only the axis across
        // both ridges (y) separates them.
        OverlapCase{"RidgesApart", {0.4f, 1.45f, 0.2f}, {0, 0, 45}, {45, 0, 0}, kHalf, kHalf, false},
        OverlapCase{"RidgesCrossing", {0.4f, 1.35f, 0.2f}, {0, 0, 45}, {45, 0, 0}, kHalf, kHalf, true},
        OverlapCase{"ThinPlates", {0, 0.3f, 0}, {0, 0, 0}, {0, 0, 0}, {2, 0.1f, 2}, {2, 0.1f, 2}, false}),
    [](const testing::TestParamInfo<OverlapCase>& testInfo) { return testInfo.param.name; });

// A unit cube turned 45 degrees about y reaches 0.5 * (cos 45 + sin 45) = 0.7071 along x and z,
// while its height stays 0.5.
TEST(ObbTest, BoundsEncloseATurnedBox) {
    Obb box = Obb::FromPose({1, 2, 3}, math::FromEuler({0, 45, 0}), kHalf);
    Vec3 mn, mx;
    box.Bounds(mn, mx);
    EXPECT_NEAR(mx.x - 1, 0.7071f, 1e-4f);
    EXPECT_NEAR(mx.y - 2, 0.5f, 1e-4f);
    EXPECT_NEAR(mn.z - 3, -0.7071f, 1e-4f);
}

TEST(ObbTest, RayEntersThroughTheNearFace) {
    Obb box = Obb::FromPose({0, 0, 5}, Quat(1, 0, 0, 0), {1, 1, 1});
    float distance;
    Vec3 normal;
    // The result variables start unset, so a miss has to end the test here before they are read.
    // The box spans z = 4 to 6, which puts the near face at distance 4.
    ASSERT_TRUE(ObbRaycast(box, {0, 0, 0}, {0, 0, 1}, 10, distance, normal));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_EQ(normal, Vec3(0, 0, -1));
    ASSERT_TRUE(ObbRaycast(box, {0, 5, 5}, {0, -1, 0}, 10, distance, normal));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_EQ(normal, Vec3(0, 1, 0));
    EXPECT_FALSE(ObbRaycast(box, {0, 0, 0}, {0, 0, 1}, 3.9f, distance, normal));  // short of it
    EXPECT_FALSE(ObbRaycast(box, {0, 0, 0}, {0, 0, -1}, 10, distance, normal));   // behind
    EXPECT_FALSE(ObbRaycast(box, {2, 0, 0}, {0, 0, 1}, 10, distance, normal));    // beside it
    // A ray that starts inside the box has no face to enter through and counts as a miss.
    EXPECT_FALSE(ObbRaycast(box, {0, 0, 5}, {0, 0, 1}, 10, distance, normal));    // from inside
}

TEST(ObbTest, RayHitsATurnedBoxOnItsTurnedFace) {
    Obb box = Obb::FromPose({0, 0, 0}, math::FromEuler({0, 45, 0}), kHalf);
    float distance;
    Vec3 normal;
    // Straight at the corner that points towards -x.
    ASSERT_TRUE(ObbRaycast(box, {-3, 0, 0}, {1, 0, 0}, 10, distance, normal));
    // The corner is 0.7071 from the centre. Two faces meet there, so the normal is not checked for
    // this ray; the next one is moved 0.1 aside to strike a single face.
    EXPECT_NEAR(distance, 3 - 0.7071f, 1e-4f);
    ASSERT_TRUE(ObbRaycast(box, {-3, 0, 0.1f}, {1, 0, 0}, 10, distance, normal));
    EXPECT_NEAR(normal.x, -0.7071f, 1e-3f);
    EXPECT_NEAR(std::fabs(normal.z), 0.7071f, 1e-3f);
}

// Boxes turned about y take a shorter way through ObbOverlap; it must answer as the full test does.
struct UprightPairCase {
    // There is no expected answer here: the full test supplies it when the case runs.
    const char* name;
    Vec3 centerB;
    float yawA, yawB;
    Vec3 halfA, halfB;
};

class UprightOverlapTest : public testing::TestWithParam<UprightPairCase> {};

TEST_P(UprightOverlapTest, AnswersAsTheFullTest) {
    const UprightPairCase& c = GetParam();
    Obb a = Obb::FromPose({0, 0, 0}, math::FromEuler({0, c.yawA, 0}), c.halfA);
    Obb b = Obb::FromPose(c.centerB, math::FromEuler({0, c.yawB, 0}), c.halfB);
    EXPECT_EQ(ObbOverlap(a, b), ObbOverlapSat(a, b));
    EXPECT_EQ(ObbOverlap(b, a), ObbOverlapSat(b, a));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UprightOverlapTest,
    testing::Values(
        UprightPairCase{"Same", {0, 0, 0}, 0, 0, kHalf, kHalf},
        UprightPairCase{"Touching", {1, 0, 0}, 0, 0, kHalf, kHalf},
        UprightPairCase{"SunkByTolerance", {1 - 1e-4f, 0, 0}, 0, 0, kHalf, kHalf},
        UprightPairCase{"JustInside", {0.99f, 0, 0}, 0, 0, kHalf, kHalf},
        UprightPairCase{"StackedLogs", {0, 0.5f, 0}, 30, 30, {1, 0.25f, 0.25f}, {1, 0.25f, 0.25f}},
        UprightPairCase{"CrossedLogs", {0, 0.49f, 0}, 0, 90, {1, 0.25f, 0.25f}, {1, 0.25f, 0.25f}},
        UprightPairCase{"NearlyParallel", {0, 0.499f, 0.3f}, 0, 0.01f, {2, 0.25f, 0.25f}, {2, 0.25f, 0.25f}},
        UprightPairCase{"TurnedSideBySide", {1.2f, 0, 1.2f}, 45, 45, kHalf, kHalf},
        UprightPairCase{"CornerShort", {1.22f, 0, 0}, 0, 45, kHalf, kHalf},
        UprightPairCase{"CornerIn", {1.15f, 0, 0}, 0, 45, kHalf, kHalf},
        UprightPairCase{"RacerOnWideFloor", {40, 0.99f, 7}, 0, 0, {150, 0.5f, 60}, {0.3f, 0.5f, 0.3f}},
        UprightPairCase{"ThinPlates", {0, 0.2f, 0}, 0, 10, {2, 0.1f, 2}, {2, 0.1f, 2}}),
    [](const testing::TestParamInfo<UprightPairCase>& testInfo) { return testInfo.param.name; });

TEST(ObbTest, UprightBoxesAnswerAsTheFullTestOnRandomPairs) {
    // The fixed seed gives the same pairs on each run, so a failing pair number can be reproduced.
    // That also depends on the order of the draws below, which braces evaluate from left to right.
    std::mt19937 rng(7);
    // Centres and sizes on a coarse grid, so that many pairs touch or sink by a hair.
    auto grid = [&](int n, float unit) { return static_cast<float>(static_cast<int>(rng() % n)) * unit; };
    // Besides plain angles, 0.005 and 89.99 leave the boxes almost, but not quite, aligned.
    const float yaws[] = {0, 90, 180, 30, 45, 0.005f, 89.99f, 12.5f};
    int overlapping = 0, apart = 0;
    for (int i = 0; i < 20000; ++i) {
        // Half extents run from 0.25 to 2 in x and z and to 1 in y; centres lie within 1.5 in x
        // and z and within 1 in y. Quarters are exact in a float, so aligned boxes can touch
        // exactly.
        Vec3 halfA{0.25f + grid(8, 0.25f), 0.25f + grid(4, 0.25f), 0.25f + grid(8, 0.25f)};
        Vec3 halfB{0.25f + grid(8, 0.25f), 0.25f + grid(4, 0.25f), 0.25f + grid(8, 0.25f)};
        Vec3 centerB{grid(13, 0.25f) - 1.5f, grid(9, 0.25f) - 1.0f, grid(13, 0.25f) - 1.5f};
        Obb a = Obb::FromPose({0, 0, 0}, math::FromEuler({0, yaws[rng() % 8], 0}), halfA);
        Obb b = Obb::FromPose(centerB, math::FromEuler({0, yaws[rng() % 8], 0}), halfB);
        bool full = ObbOverlapSat(a, b);
        // Stops at the first disagreement instead of reporting thousands.
        ASSERT_EQ(ObbOverlap(a, b), full) << "pair " << i;
        (full ? overlapping : apart) += 1;
    }
    // Both answers have to be common, or the comparison would prove little: a set of pairs that
    // are nearly all apart would hardly test overlapping.
    EXPECT_GT(overlapping, 1000);
    EXPECT_GT(apart, 1000);
}

}  // namespace
}  // namespace platform
