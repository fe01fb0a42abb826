#include <gtest/gtest.h>

#include "platform/physics/Obb.h"

namespace platform {
namespace {

struct OverlapCase {
    const char* name;
    Vec3 centerB;
    Vec3 eulerA, eulerB;
    Vec3 halfA, halfB;
    bool overlaps;
};

class ObbOverlapTest : public testing::TestWithParam<OverlapCase> {};

TEST_P(ObbOverlapTest, MatchesTheBoxesNotTheirBounds) {
    const OverlapCase& c = GetParam();
    Obb a = Obb::FromPose({0, 0, 0}, math::FromEuler(c.eulerA), c.halfA);
    Obb b = Obb::FromPose(c.centerB, math::FromEuler(c.eulerB), c.halfB);
    EXPECT_EQ(ObbOverlap(a, b), c.overlaps);
    EXPECT_EQ(ObbOverlap(b, a), c.overlaps);
}

const Vec3 kHalf{0.5f};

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
    [](const testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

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
    ASSERT_TRUE(ObbRaycast(box, {0, 0, 0}, {0, 0, 1}, 10, distance, normal));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_EQ(normal, Vec3(0, 0, -1));
    ASSERT_TRUE(ObbRaycast(box, {0, 5, 5}, {0, -1, 0}, 10, distance, normal));
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_EQ(normal, Vec3(0, 1, 0));
    EXPECT_FALSE(ObbRaycast(box, {0, 0, 0}, {0, 0, 1}, 3.9f, distance, normal));  // short of it
    EXPECT_FALSE(ObbRaycast(box, {0, 0, 0}, {0, 0, -1}, 10, distance, normal));   // behind
    EXPECT_FALSE(ObbRaycast(box, {2, 0, 0}, {0, 0, 1}, 10, distance, normal));    // beside it
    EXPECT_FALSE(ObbRaycast(box, {0, 0, 5}, {0, 0, 1}, 10, distance, normal));    // from inside
}

TEST(ObbTest, RayHitsATurnedBoxOnItsTurnedFace) {
    Obb box = Obb::FromPose({0, 0, 0}, math::FromEuler({0, 45, 0}), kHalf);
    float distance;
    Vec3 normal;
    // Straight at the corner that points towards -x.
    ASSERT_TRUE(ObbRaycast(box, {-3, 0, 0}, {1, 0, 0}, 10, distance, normal));
    EXPECT_NEAR(distance, 3 - 0.7071f, 1e-4f);
    ASSERT_TRUE(ObbRaycast(box, {-3, 0, 0.1f}, {1, 0, 0}, 10, distance, normal));
    EXPECT_NEAR(normal.x, -0.7071f, 1e-3f);
    EXPECT_NEAR(std::fabs(normal.z), 0.7071f, 1e-3f);
}

}  // namespace
}  // namespace platform
