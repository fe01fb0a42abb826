/*
 * Checks rigid bodies: falling, resting, sleeping, frozen axes, kinematic movement and changes
 * made by code between steps. A test makes a crate, runs some steps and reads the result back from
 * its transform, its body or the lists the world keeps. Positions are at the centre of the crate,
 * a cube of 0.5, so one at rest on a floor at y = 0 has y = 0.25. A step is 0.02 s, so 50 steps
 * are one second.
 */
#include "PhysicsFixture.h"
#include "common/CaseName.h"

#include <glm/gtc/quaternion.hpp>

namespace physics_test {
namespace {

class RigidBodyTest : public PhysicsTest {
protected:
    // The collider is solid and 0.5 wide. Without a definition the body is dynamic, has a mass of
    // 1 and falls.
    GameObject& Crate(const std::string& name, const Vec3& position, const RigidBodyDef& def = {}) {
        GameObject& o = scene.CreateObject(name);
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>(BoxColliderDef{Vec3(0.5f), Vec3(0), false});
        o.AddComponent<RigidBody>(def);
        return o;
    }
};

TEST_F(RigidBodyTest, DynamicBodyFallsAndRestsOnTheFloor) {
    Floor("floor", {0, 0, 0}, {10, 1, 10});
    GameObject& crate = Crate("crate", {0, 3, 0});
    Step(10);
    float y = crate.transform().position().y;
    EXPECT_LT(y, 3.0f);
    EXPECT_LT(crate.GetComponent<RigidBody>()->velocity().y, 0.0f);
    Step(200);
    EXPECT_NEAR(crate.transform().position().y, 0.25f, 0.02f);  // half its height above the floor top
}

TEST_F(RigidBodyTest, BodiesAndContactsAreListedAsTheyStand) {
    Floor("floor", {0, 0, 0}, {10, 1, 10});
    GameObject& crate = Crate("crate", {0, 3, 0});
    Step();
    EXPECT_EQ(World().ContactCount(), 0u);  // still in the air
    auto bodies = World().Bodies();
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_FALSE(bodies[0].kinematic);
    EXPECT_FALSE(bodies[0].sleeping);
    EXPECT_FLOAT_EQ(bodies[0].mass, 1.0f);
    // The body listed by the world and the object's transform agree exactly once a step is over.
    EXPECT_EQ(bodies[0].position, crate.transform().position());
    EXPECT_LT(bodies[0].velocity.y, 0.0f);
    Step(100);
    // A crate lying flat on the floor counts as one contact: the count is of touching pairs, not
    // of points.
    EXPECT_EQ(World().ContactCount(), 1u);  // resting on the floor
    bool listedAsItsBody = false;
    for (const auto& s : World().Shapes())
        if (s.kind == PhysicsWorld::Shape::Kind::MovingSolid)
            listedAsItsBody = s.body == World().Bodies()[0].key;
    EXPECT_TRUE(listedAsItsBody);
}

TEST_F(RigidBodyTest, RestingBodiesFallAsleepAndWakeWhenTheirFloorGoes) {
    GameObject& floor = Floor("floor", {0, 0, 0}, {10, 1, 10});
    // It starts 0.05 above its place of rest and has 400 steps, 8 s, to settle and fall asleep.
    GameObject& crate = Crate("crate", {0, 0.3f, 0});
    Step(400);
    EXPECT_TRUE(crate.GetComponent<RigidBody>()->IsSleeping());
    EXPECT_EQ(World().SleepingBodyCount(), 1u);
    floor.SetActive(false);  // a hidden floor is not solid: the sleeper wakes and falls
    Step(20);
    EXPECT_FALSE(crate.GetComponent<RigidBody>()->IsSleeping());
    EXPECT_LT(crate.transform().position().y, 0.0f);
}

// Bodies that must not move by themselves.
struct StillCase {
    // The name becomes part of the test's name, so it has to be unique in the table.
    const char* name;
    RigidBodyDef def;
};
using testcases::PrintTo;

class StillBodyTest : public RigidBodyTest, public testing::WithParamInterface<StillCase> {};

// There is no floor, so a body that disregarded its definition would fall away. The turn is set
// after the body is added and before the first step, and has to be taken up as well.
TEST_P(StillBodyTest, StaysWhereItIs) {
    GameObject& o = Crate("body", {1, 5, 2}, GetParam().def);
    Quat turn = math::FromEuler({0, 30, 0});
    o.transform().SetRotation(turn);
    Step(50);
    EXPECT_TRUE(math::NearlyEqual(o.transform().position(), {1, 5, 2}));
    // q and -q are the same rotation, so the size of the dot product is compared, not its sign.
    EXPECT_NEAR(std::fabs(glm::dot(o.transform().rotation(), turn)), 1.0f, 1e-5f);
}

// Kinematic wins over the gravity flag. The last case leaves the rotation free, but nothing acts
// on the body to turn it.
INSTANTIATE_TEST_SUITE_P(
    Bodies, StillBodyTest,
    testing::Values(StillCase{"Kinematic", {.isKinematic = true}},
                    StillCase{"GravityFree", {.useGravity = false}},
                    StillCase{"KinematicWithGravityFlag", {.isKinematic = true, .useGravity = true}},
                    StillCase{"FullyFrozen", {.constraints = Constraints::FreezeAll}},
                    StillCase{"PositionFrozen", {.constraints = Constraints::FreezePosition}}),
    [](const testing::TestParamInfo<StillCase>& testInfo) { return testInfo.param.name; });

TEST_F(RigidBodyTest, KinematicBodyGoesWhereItIsPutAndPushesOthers) {
    Floor("floor", {0, 0, 0}, {20, 1, 20});
    GameObject& crate = Crate("crate", {0, 0.25f, 0});
    GameObject& pusher = Crate("pusher", {-2, 0.25f, 0}, {.isKinematic = true});
    // Lets both settle before the pushing begins.
    Step(5);
    for (int i = 0; i < 50; ++i) {
        // The pusher goes from x = -2 to 0.45 in moves of 0.05, which is 2.5 units per second. Its
        // front reaches the crate's face at x = -0.25 when i is 30.
        pusher.transform().SetPosition({-2 + 0.05f * static_cast<float>(i), 0.25f, 0});
        Step();
        // A kinematic body has to stand just where it was put, even while the crate is in its way.
        EXPECT_NEAR(pusher.transform().position().x, -2 + 0.05f * static_cast<float>(i), 1e-5f);
    }
    EXPECT_GT(crate.transform().position().x, 0.3f);  // shoved ahead of the pusher
}

TEST_F(RigidBodyTest, FrozenAxesStayWhileFreeAxesMove) {
    RigidBodyDef def{.useGravity = false,
                     .constraints = Constraints::FreezePositionY | Constraints::FreezeRotation};
    // The y part of this velocity runs into the frozen axis and must come to nothing, while the x
    // part carries the body 1 unit in 50 steps.
    def.velocity = {1, 1, 0};
    GameObject& o = Crate("body", {0, 2, 0}, def);
    Step(50);
    Vec3 p = o.transform().position();
    EXPECT_NEAR(p.x, 1.0f, 0.02f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
}

// With gravity left on, the frozen axis alone has to hold the height.
TEST_F(RigidBodyTest, FreezingOnlyYKeepsTheHeightUnderGravity) {
    GameObject& o = Crate("body", {0, 2, 0}, {.constraints = Constraints::FreezePositionY});
    Step(30);
    EXPECT_FLOAT_EQ(o.transform().position().y, 2.0f);
}

TEST_F(RigidBodyTest, CodeMovesADynamicBodyBeforeTheNextStep) {
    GameObject& o = Crate("piece", {0, 0, 0}, {.useGravity = false});
    // This step puts the body into the world at the origin, so the move that follows has to
    // override a place the simulation already holds.
    Step();
    o.transform().SetPosition({4, 1, -2});
    Step();
    EXPECT_TRUE(math::NearlyEqual(o.transform().position(), {4, 1, -2}));
}

TEST_F(RigidBodyTest, SwitchingKinematicOffLetsItFall) {
    GameObject& tree = Crate("tree", {0, 5, 0}, {.isKinematic = true, .constraints = Constraints::FreezeAll});
    Step(10);
    EXPECT_FLOAT_EQ(tree.transform().position().y, 5.0f);
    auto* rb = tree.GetComponent<RigidBody>();
    // Both holds have to go: FreezeAll by itself would keep the body still even once it is
    // dynamic.
    rb->SetConstraints(Constraints::None);
    rb->SetKinematic(false);
    Step(10);
    EXPECT_LT(tree.transform().position().y, 4.9f);
    // Going back to kinematic in the middle of the fall has to stop it at once, with no movement
    // left over from its velocity.
    rb->SetKinematic(true);
    float y = tree.transform().position().y;
    Step(10);
    EXPECT_FLOAT_EQ(tree.transform().position().y, y);
}

TEST_F(RigidBodyTest, GravitySwitchedOffMidFlightKeepsItsVelocity) {
    GameObject& piece = Crate("piece", {0, 10, 0});
    Step(10);
    auto* rb = piece.GetComponent<RigidBody>();
    rb->SetUseGravity(false);
    // The speed gained in the first 0.2 s has to stay: switching gravity off ends the acceleration
    // and does not stop the body.
    float vy = rb->velocity().y;
    Step(10);
    EXPECT_NEAR(rb->velocity().y, vy, 1e-3f);
}

// The root has no collider of its own; its body takes its shape from the leg below it, which is
// already there when the body is added. Root and leg then have to move as one.
TEST_F(RigidBodyTest, ChildSolidsAreTheBodysShape) {
    Floor("floor", {0, 0, 0}, {10, 1, 10});
    GameObject& root = scene.CreateObject("root");
    root.transform().SetPosition({0, 2, 0});
    GameObject& leg = scene.CreateObject("leg", &root.transform());
    leg.transform().SetLocalPosition({0, -0.5f, 0});
    leg.AddComponent<BoxCollider>(BoxColliderDef{Vec3(0.4f), Vec3(0), false});
    root.AddComponent<RigidBody>();
    Step(150);
    // The leg's bottom rests on the floor: root sits leg offset + half the leg above it.
    EXPECT_NEAR(root.transform().position().y, 0.7f, 0.03f);
    EXPECT_NEAR(leg.transform().position().y, 0.2f, 0.03f);
}

TEST_F(RigidBodyTest, BadMassIsReportedAndIgnored) {
    GameObject& o = Crate("body", {0, 0, 0});
    auto* rb = o.GetComponent<RigidBody>();
    rb->SetMass(-2);
    // A NaN compares false with any number, so a test for mass <= 0 would let it through; it has
    // to be refused like the negative value.
    rb->SetMass(std::nanf(""));
    EXPECT_EQ(rb->mass(), 1.0f);
    ASSERT_EQ(Log::Errors().size(), 2u);
    EXPECT_NE(Log::Errors()[0].find("mass must be a positive finite number"), std::string::npos);
}

// A character body counts as a body too, so it cannot join a rigid body on the same object. The
// first one stays, and the error names the object.
TEST_F(RigidBodyTest, SecondBodyOnOneObjectIsReportedAndStaysOut) {
    GameObject& o = Crate("body", {0, 0, 0});
    o.AddComponent<CharacterBody>();
    EXPECT_EQ(World().BodyCount(), 1u);
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("'body' already has a body"), std::string::npos);
}

TEST_F(RigidBodyTest, HiddenBodiesLeaveTheWorldAndComeBackAtRest) {
    GameObject& o = Crate("body", {0, 0, 0}, {.useGravity = false});
    auto* rb = o.GetComponent<RigidBody>();
    rb->SetVelocity({0, 0, 5});
    Step();
    o.SetActive(false);
    // The body leaves the world as soon as it is hidden, without waiting for a step.
    EXPECT_EQ(World().BodyCount(), 0u);
    Step(5);
    o.SetActive(true);
    Vec3 at = o.transform().position();
    // At the old speed of 5 these steps would carry it 0.5 units, so staying in place shows that
    // the velocity was dropped.
    Step(5);
    EXPECT_TRUE(math::NearlyEqual(o.transform().position(), at));
}

}  // namespace
}  // namespace physics_test
