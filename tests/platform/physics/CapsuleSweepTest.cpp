#include "common/CaseName.h"

#include "platform/physics/CapsuleSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace platform::detail {
namespace {

// The racer's sweep capsule: radius 0.3 less its skin, a metre tall.
const UprightCapsule kCapsule{0.2f, 0.29f};
constexpr float kRounding = 0.04f;  // the margin the world gives boxes
constexpr float kClose = 2e-3f;     // the general cast stops up to a millimetre short of the contact

UprightBox Box(const Vec3& center, float yawDegrees, const Vec3& half) {
    UprightBox box;
    box.center = center;
    Quat q = math::FromEuler({0, yawDegrees, 0});
    Vec3 x = q * Vec3(1, 0, 0), z = q * Vec3(0, 0, 1);
    box.axisX = {x.x, x.z};
    box.axisZ = {z.x, z.z};
    box.halfExtents = half;
    box.rounding = kRounding;
    return box;
}

bool General(const Vec3& from, const Vec3& to, const UprightBox& box, float yawDegrees, SweepHit& hit) {
    return SweepGeneral(kCapsule, from, to, box.center, math::FromEuler({0, yawDegrees, 0}), box.halfExtents,
                        box.rounding, hit);
}

// Compares the two sweeps where the answer is not a graze, and says whether it was one.
void ExpectSameSweep(const Vec3& from, const Vec3& to, float yaw, const Vec3& center, const Vec3& half,
                     bool* grazing = nullptr) {
    UprightBox box = Box(center, yaw, half);
    SweepHit fast, general;
    bool fastHit = SweepUpright(kCapsule, from, to, box, fast);
    bool generalHit = General(from, to, box, yaw, general);
    float length = glm::length(to - from);
    if (fastHit != generalHit) {
        // Only a graze may differ: a capsule a hair thinner or thicker would change the answer.
        UprightCapsule thin{kCapsule.halfCore, kCapsule.radius - kClose};
        UprightCapsule thick{kCapsule.halfCore, kCapsule.radius + kClose};
        SweepHit ignored;
        bool graze =
            SweepUpright(thin, from, to, box, ignored) != SweepUpright(thick, from, to, box, ignored);
        if (grazing) *grazing = graze;
        EXPECT_TRUE(graze) << "fast " << fastHit << " general " << generalHit;
        return;
    }
    if (grazing) *grazing = false;
    if (!fastHit) return;
    // The general cast stops within a millimetre of the surface, measured along the normal: further back
    // along a slanted path. The exact answer is never short of it.
    float slant = std::max(-glm::dot(general.normal, to - from) / length, 0.05f);
    float fastDistance = fast.fraction * length, generalDistance = general.fraction * length;
    EXPECT_GE(fastDistance, generalDistance - 1e-4f);
    EXPECT_LE(fastDistance, generalDistance + kClose / slant);
    EXPECT_GT(glm::dot(fast.normal, general.normal), 0.98f)
        << fast.normal.x << " " << fast.normal.y << " " << fast.normal.z << " / " << general.normal.x << " "
        << general.normal.y << " " << general.normal.z;
    // The height of the contact is one point only where the surface faces up or down (ground, a ceiling).
    if (std::fabs(general.normal.y) > 0.9f) {
        EXPECT_NEAR(fast.point.y, general.point.y, kClose);
    }
}

struct SweepCase {
    const char* name;
    Vec3 from, to;
    float yaw;
    Vec3 center, half;
    bool hits;
};
using testcases::PrintTo;

class CapsuleSweepTest : public testing::TestWithParam<SweepCase> {};

TEST_P(CapsuleSweepTest, MatchesTheGeneralCast) {
    const SweepCase& c = GetParam();
    UprightBox box = Box(c.center, c.yaw, c.half);
    SweepHit hit;
    EXPECT_EQ(SweepUpright(kCapsule, c.from, c.to, box, hit), c.hits);
    ExpectSameSweep(c.from, c.to, c.yaw, c.center, c.half);
}

const Vec3 kFloorHalf{20, 0.5f, 20};
const Vec3 kWallHalf{20, 0.5f, 0.5f};

INSTANTIATE_TEST_SUITE_P(
    Cases, CapsuleSweepTest,
    testing::Values(
        // Down onto a floor with its top at 0: the capsule's centre lands at 0.49 + 0.01 skin left.
        SweepCase{"DownOntoFloor", {0, 0.6f, 0}, {0, 0.2f, 0}, 0, {0, -0.5f, 0}, kFloorHalf, true},
        SweepCase{"DownOntoTurnedFloor", {1, 0.6f, 2}, {1, 0.2f, 2}, 30, {0, -0.5f, 0}, kFloorHalf, true},
        SweepCase{"DownShortOfFloor", {0, 0.9f, 0}, {0, 0.6f, 0}, 0, {0, -0.5f, 0}, kFloorHalf, false},
        SweepCase{"SidewaysOverFloor", {0, 0.51f, 0}, {0, 0.51f, 1}, 0, {0, -0.5f, 0}, kFloorHalf, false},
        SweepCase{"IntoWall", {0, 0.5f, 0}, {0, 0.5f, 2}, 0, {0, 0.5f, 2.5f}, kWallHalf, true},
        SweepCase{"IntoTurnedWall", {0, 0.5f, 0}, {0.5f, 0.5f, 2}, 20, {0, 0.5f, 2.5f}, kWallHalf, true},
        SweepCase{"AlongWall", {0, 0.5f, 1.7f}, {3, 0.5f, 1.7f}, 0, {0, 0.5f, 2.5f}, kWallHalf, false},
        SweepCase{"AwayFromWall", {0, 0.5f, 1.6f}, {0, 0.5f, 0}, 0, {0, 0.5f, 2.5f}, kWallHalf, false},
        SweepCase{"OntoLedgeEdge", {0, 0.7f, 1.75f}, {0, 0.3f, 1.75f}, 0, {0, 0.1f, 3}, {5, 0.1f, 1}, true},
        SweepCase{
            "AtPostCorner", {-1, 0.5f, -1}, {0.5f, 0.5f, 0.5f}, 0, {0.5f, 0.5f, 0.5f}, Vec3(0.25f), true},
        SweepCase{"AtTurnedPostCorner",
                  {-1, 0.9f, -1},
                  {0.5f, 0.5f, 0.3f},
                  45,
                  {0.5f, 0.5f, 0.5f},
                  Vec3(0.25f),
                  true},
        SweepCase{"PastPost", {-1, 0.5f, 0}, {1, 0.5f, 0}, 0, {0, 0.5f, 1}, Vec3(0.25f), false},
        SweepCase{"UpUnderBeam", {0, 0.5f, 0}, {0, 1.2f, 0}, 10, {0.3f, 1.5f, 0}, {2, 0.1f, 0.2f}, true},
        SweepCase{
            "StartingTouchingIntoWall", {0, 0.5f, 1.71f}, {0, 0.5f, 2}, 0, {0, 0.5f, 2.5f}, kWallHalf, true}),
    [](const testing::TestParamInfo<SweepCase>& testInfo) { return testInfo.param.name; });

TEST(CapsuleSweepTest, AnotherRacerIsAnUprightBoxToo) {
    // A racer's capsule of radius 0.3 and core half length 0.2, ahead on the path.
    UprightBox racer;
    racer.center = {0, 0.5f, 2};
    racer.halfExtents = {0.3f, 0.5f, 0.3f};
    racer.rounding = 0.3f;
    SweepHit hit;
    ASSERT_TRUE(SweepUpright(kCapsule, {0, 0.5f, 0}, {0, 0.5f, 2}, racer, hit));
    EXPECT_NEAR(hit.fraction * 2, 2 - 0.59f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);
    // Off to the side by more than the two radii: no contact.
    EXPECT_FALSE(SweepUpright(kCapsule, {0.6f, 0.5f, 0}, {0.6f, 0.5f, 4}, racer, hit));
}

TEST(CapsuleSweepTest, MatchesTheGeneralCastOnRandomSweeps) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(-1, 1);
    int hits = 0, misses = 0;
    for (int i = 0; i < 3000; ++i) {
        SCOPED_TRACE(i);
        Vec3 half{0.1f + std::fabs(unit(rng)), 0.1f + std::fabs(unit(rng)), 0.1f + std::fabs(unit(rng))};
        float yaw = unit(rng) * 180;
        Vec3 from{unit(rng) * 2.5f, unit(rng) * 2.5f, unit(rng) * 2.5f};
        Vec3 to = from + Vec3(unit(rng), unit(rng), unit(rng)) * 2.0f;
        UprightBox box = Box({0, 0, 0}, yaw, half);
        SweepHit hit;
        // Starting inside the box is a case the world recovers from before it sweeps.
        UprightBox grown = box;
        grown.halfExtents += Vec3(kClose);
        if (SweepUpright(kCapsule, from, from + Vec3(0, 1e-3f, 0), grown, hit) ||
            SweepUpright(kCapsule, from, from - Vec3(0, 1e-3f, 0), grown, hit))
            continue;
        bool grazing = false;
        ExpectSameSweep(from, to, yaw, {0, 0, 0}, half, &grazing);
        if (!grazing) (SweepUpright(kCapsule, from, to, box, hit) ? hits : misses) += 1;
    }
    EXPECT_GT(hits, 200);
    EXPECT_GT(misses, 200);
}

}  // namespace
}  // namespace platform::detail
