/*
 * Checks what rays and box queries find in a scene, the matrix and masks of layers that filter
 * contacts and queries, and the list of shapes the world gives of itself. Most tests place unit
 * volumes along z, cast from the origin and compare the hit with the face worked out by hand. Bad
 * input has to leave an entry in the error log and give no hit. The last test steps the world
 * twice to see that listed shapes follow their objects under the same key.
 */
#include "PhysicsFixture.h"
#include "common/CaseName.h"

#include "platform/core/Layers.h"

#include <algorithm>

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
    // No step follows this move, so the query itself has to take up the new place. At its old one,
    // with the face at z = 49.5, the box would be out of the ray's reach of 10.
    box.transform().SetPosition({0, 0, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(scene, {0, 0, 0}, {0, 0, 1}, 10, Physics::kAllLayers, hit));
    EXPECT_FLOAT_EQ(hit.distance, 1.5f);
}

// A mask has one bit for each layer, bit n for layer n.
struct RayFilterCase {
    const char* name;
    uint32_t mask;
    QueryTriggers triggers;
    const char* expected;  // empty: no hit
};
using testcases::PrintTo;

class RayFilterTest : public QueryTest, public testing::WithParamInterface<RayFilterCase> {};

TEST_P(RayFilterTest, LayersAndTriggersDecideWhatIsHit) {
    // The three volumes stand in one line at growing distance, so whichever the filter lets
    // through first is the answer.
    Volume("trigger", {0, 0, 2});
    Volume("step", {0, 0, 4}, Vec3(1), false).layer = 9;
    Volume("floor", {0, 0, 6}, Vec3(1), false).layer = 10;
    RaycastHit hit;
    bool any = Physics::Raycast(scene, {0, 0, 0}, {0, 0, 1}, 20, GetParam().mask, hit, GetParam().triggers);
    std::string expected = GetParam().expected;
    EXPECT_EQ(any, !expected.empty());
    // The collider is read only after a hit, because a miss gives none to read.
    if (any) {
        EXPECT_EQ(hit.collider->gameObject().name, expected);
    }
}

// Ignoring triggers passes the nearest volume and hits the step behind it. The mask 1u << 10
// passes both nearer volumes, and a layer that no volume is on gives no hit.
INSTANTIATE_TEST_SUITE_P(
    Filters, RayFilterTest,
    testing::Values(RayFilterCase{"SolidsOnly", Physics::kAllLayers, QueryTriggers::Ignore, "step"},
                    RayFilterCase{"WithTriggers", Physics::kAllLayers, QueryTriggers::Collide, "trigger"},
                    RayFilterCase{"FloorLayer", 1u << 10, QueryTriggers::Collide, "floor"},
                    RayFilterCase{"NoSuchLayer", 1u << 20, QueryTriggers::Collide, ""}),
    [](const testing::TestParamInfo<RayFilterCase>& testInfo) { return testInfo.param.name; });

TEST_F(QueryTest, RaycastIgnoresHiddenVolumes) {
    GameObject& near = Volume("near", {0, 0, 2}, Vec3(1), false);
    Volume("far", {0, 0, 5}, Vec3(1), false);
    // Hiding takes effect for the query at once, without a step in between.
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
    // The three refused queries leave the collider null and log one error each.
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
    // With half extents of 0.2 the query ends short of the solids, whose near faces are at 0.5,
    // and finds the trigger now that triggers are asked for.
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
    // The version stands still when a call changes nothing, so it can be used to tell a real
    // change of the matrix.
    uint64_t version = Physics::LayerMatrixVersion();
    Physics::IgnoreLayerCollision(3, 7);  // already so
    EXPECT_EQ(Physics::LayerMatrixVersion(), version);
    Physics::IgnoreLayerCollision(-1, 2);
    Physics::IgnoreLayerCollision(2, 32);
    EXPECT_EQ(Log::Errors().size(), 2u);
    EXPECT_NE(Log::Errors()[0].find("must both lie in 0..31"), std::string::npos);
    // Reading a pair outside 0..31 answers that it is not ignored.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(-1, 2));
    Physics::ResetLayerCollisions();
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(3, 7));
}

TEST_F(QueryTest, LayerMaskOfNamesItsLayersAndReportsUnknownOnes) {
    Layers::Define(12, "Steps");
    Layers::Define(13, "Floors");
    // Bits 12 and 13 give 4096 + 8192 = 12288. An unknown name is reported and left out, while the
    // known ones still count.
    EXPECT_EQ(Physics::LayerMaskOf({"Steps", "Floors"}), (1u << 12) | (1u << 13));
    EXPECT_EQ(Physics::LayerMaskOf({"Steps", "Nope"}), 1u << 12);
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("'Nope'"), std::string::npos);
}

// What the world lists of itself is what a copy of it elsewhere needs: every shape, of the right kind, where
// the last step left it, under a key that stays put while the shape moves.
TEST_F(QueryTest, ShapesListEveryVolumeAndRacerAsTheStepLeftThem) {
    Floor("floor", Vec3(0), {20, 1, 20});
    Volume("pickup", {4, 0.5f, 0}, {1, 1, 1});
    GameObject& logObject = Mover("log", {-4, 0.5f, 0}, {2, 0.5f, 0.5f});
    GameObject& racer = scene.CreateObject("racer");
    racer.transform().SetPosition({0, 0, 3});
    racer.AddComponent<CharacterBody>();
    Volume("contact", {0, 0.5f, 3}, {0.6f, 1, 0.6f}, true, &racer.transform());
    Step();

    using Kind = PhysicsWorld::Shape::Kind;
    // Returns copies, so a shape kept from here still holds its old values after the next step and
    // can be compared with the new ones.
    auto find = [&](Kind kind) {
        std::vector<PhysicsWorld::Shape> found;
        for (const auto& s : World().Shapes())
            if (s.kind == kind) found.push_back(s);
        return found;
    };
    // The five are the floor, the pickup, the log, the racer's capsule and its contact volume.
    ASSERT_EQ(World().Shapes().size(), 5u);
    ASSERT_EQ(find(Kind::StaticSolid).size(), 1u);
    EXPECT_EQ(find(Kind::StaticSolid)[0].halfExtents, Vec3(10, 0.5f, 10));
    ASSERT_EQ(find(Kind::StaticTrigger).size(), 1u);
    EXPECT_EQ(find(Kind::StaticTrigger)[0].position, Vec3(4, 0.5f, 0));
    ASSERT_EQ(find(Kind::MovingTrigger).size(), 2u);  // the log's and the racer's contact volume
    ASSERT_EQ(find(Kind::Racer).size(), 1u);
    PhysicsWorld::Shape capsule = find(Kind::Racer)[0];
    EXPECT_NEAR(capsule.position.y, 0.5f, 0.02f);  // standing on the floor
    EXPECT_FLOAT_EQ(capsule.radius, 0.3f);
    // The listed height is the straight part between the round ends: 0.4 + 2 * 0.3 = 1 in total,
    // which fits the centre at 0.5 above the floor.
    EXPECT_FLOAT_EQ(capsule.height, 0.4f);

    logObject.transform().SetPosition({-4, 0.5f, 2});
    // The height is taken from the transform as the step left it, so the change is a sideways one
    // of 0.1.
    racer.transform().SetPosition({0.1f, racer.transform().position().y, 3});
    Step();
    for (const auto& s : World().Shapes()) {
        if (s.kind == Kind::Racer) {
            EXPECT_EQ(s.key, capsule.key);
            EXPECT_NEAR(s.position.x, 0.1f, 1e-4f);
        }
        // A half extent of 1 in x picks out the log, which is 2 long; the contact volume has 0.3.
        if (s.kind == Kind::MovingTrigger && s.halfExtents.x == 1.0f) {
            EXPECT_EQ(s.position, Vec3(-4, 0.5f, 2));
        }
    }
}

}  // namespace
}  // namespace physics_test
