#include <algorithm>

#include "PhysicsFixture.h"
#include "platform/core/Layers.h"

namespace physics_test {
namespace {

class QueryTest : public PhysicsTest {};

TEST_F(QueryTest, RaycastReturnsTheNearestVolume) {
    Volume("far", {0, 0, 8}, Vec3(1), false);
    Volume("near", {0, 0, 4}, Vec3(1), false);
    Volume("beside", {3, 0, 2}, Vec3(1), false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(scene, {0, 0, 0}, {0, 0, 2}, 100, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "near");
    EXPECT_FLOAT_EQ(hit.distance, 3.5f);
    EXPECT_TRUE(math::NearlyEqual(hit.point, {0, 0, 3.5f}));
    EXPECT_TRUE(math::NearlyEqual(hit.normal, {0, 0, -1}));
    EXPECT_FALSE(Physics::Raycast(scene, {0, 0, 0}, {0, 0, 1}, 3.4f, Physics::kAllLayers, hit));
}

TEST_F(QueryTest, RaycastSeesVolumesMovedByCodeBeforeAnyStep) {
    GameObject& box = Volume("box", {0, 0, 50}, Vec3(1), false);
    Step();
    box.transform().SetPosition({0, 0, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(scene, {0, 0, 0}, {0, 0, 1}, 10, Physics::kAllLayers, hit));
    EXPECT_FLOAT_EQ(hit.distance, 1.5f);
}

struct RayFilterCase {
    const char* name;
    uint32_t mask;
    QueryTriggers triggers;
    const char* expected;  // empty: no hit
};

class RayFilterTest : public QueryTest, public testing::WithParamInterface<RayFilterCase> {};

TEST_P(RayFilterTest, LayersAndTriggersDecideWhatIsHit) {
    Volume("trigger", {0, 0, 2});
    Volume("step", {0, 0, 4}, Vec3(1), false).layer = 9;
    Volume("floor", {0, 0, 6}, Vec3(1), false).layer = 10;
    RaycastHit hit;
    bool any = Physics::Raycast(scene, {0, 0, 0}, {0, 0, 1}, 20, GetParam().mask, hit, GetParam().triggers);
    std::string expected = GetParam().expected;
    EXPECT_EQ(any, !expected.empty());
    if (any) {
        EXPECT_EQ(hit.collider->gameObject().name, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Filters, RayFilterTest,
    testing::Values(RayFilterCase{"SolidsOnly", Physics::kAllLayers, QueryTriggers::Ignore, "step"},
                    RayFilterCase{"WithTriggers", Physics::kAllLayers, QueryTriggers::Collide, "trigger"},
                    RayFilterCase{"FloorLayer", 1u << 10, QueryTriggers::Collide, "floor"},
                    RayFilterCase{"NoSuchLayer", 1u << 20, QueryTriggers::Collide, ""}),
    [](const testing::TestParamInfo<RayFilterCase>& info) { return info.param.name; });

TEST_F(QueryTest, RaycastIgnoresHiddenVolumes) {
    GameObject& near = Volume("near", {0, 0, 2}, Vec3(1), false);
    Volume("far", {0, 0, 5}, Vec3(1), false);
    near.SetActive(false);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(scene, {0, 0, 0}, {0, 0, 1}, 20, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider->gameObject().name, "far");
}

TEST_F(QueryTest, BadQueriesAreReportedAndHitNothing) {
    Volume("box", {0, 0, 2}, Vec3(1), false);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(scene, {0, 0, 0}, {0, 0, 0}, 10, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::Raycast(scene, {0, 0, 0}, {0, 0, 1}, -1, Physics::kAllLayers, hit));
    EXPECT_FALSE(Physics::Raycast(scene, {std::nanf(""), 0, 0}, {0, 0, 1}, 10, Physics::kAllLayers, hit));
    EXPECT_EQ(hit.collider, nullptr);
    ASSERT_EQ(Log::Errors().size(), 3u);
    EXPECT_NE(Log::Errors()[0].find("direction is zero"), std::string::npos);
}

TEST_F(QueryTest, OverlapBoxFindsTurnedBoxesExactlyInCreationOrder) {
    Volume("b", {1, 0, 0}, Vec3(1), false);
    Volume("a", {-1, 0, 0}, Vec3(1), false);
    Volume("corner", {1.2f, 0, 1.2f}, Vec3(1), false).transform().SetRotation(math::FromEuler({0, 45, 0}));
    Volume("trigger", {0, 0, 0});
    std::vector<Collider*> found = Physics::OverlapBox(scene, {0, 0, 0}, {0.8f, 0.5f, 0.5f});
    std::vector<std::string> names;
    for (Collider* c : found) names.push_back(c->gameObject().name);
    EXPECT_EQ(names, (Lines{"b", "a"}));
    found = Physics::OverlapBox(scene, {0, 0, 0}, Vec3(0.2f), Quat(1, 0, 0, 0), Physics::kAllLayers,
                                QueryTriggers::Collide);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->gameObject().name, "trigger");
}

TEST_F(QueryTest, LayerMatrixIsSymmetricAndChecksItsInput) {
    Physics::IgnoreLayerCollision(3, 7);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(7, 3));
    EXPECT_EQ(Physics::CollisionMaskOf(3) & (1u << 7), 0u);
    EXPECT_NE(Physics::CollisionMaskOf(3) & (1u << 6), 0u);
    uint64_t version = Physics::LayerMatrixVersion();
    Physics::IgnoreLayerCollision(3, 7);  // already so
    EXPECT_EQ(Physics::LayerMatrixVersion(), version);
    Physics::IgnoreLayerCollision(-1, 2);
    Physics::IgnoreLayerCollision(2, 32);
    EXPECT_EQ(Log::Errors().size(), 2u);
    EXPECT_NE(Log::Errors()[0].find("must both lie in 0..31"), std::string::npos);
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(-1, 2));
    Physics::ResetLayerCollisions();
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 7));
}

TEST_F(QueryTest, LayerMaskOfNamesItsLayersAndReportsUnknownOnes) {
    Layers::Define(12, "Steps");
    Layers::Define(13, "Floors");
    EXPECT_EQ(Physics::LayerMaskOf({"Steps", "Floors"}), (1u << 12) | (1u << 13));
    EXPECT_EQ(Physics::LayerMaskOf({"Steps", "Nope"}), 1u << 12);
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("'Nope'"), std::string::npos);
}

}  // namespace
}  // namespace physics_test
