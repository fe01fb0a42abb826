/*
 * Checks how a character body moves over floors, ledges, walls, other racers and crates. A test
 * builds boxes and a racer whose walking component adds a small move to the transform on each
 * physics step; the body takes that move from the transform and sweeps, climbs, slides or falls
 * with it. Positions read after the steps are compared with values worked out from the geometry.
 * The numbers rest on a step of 0.02 s and a walking speed of 3, so 50 steps make 3 units, and on
 * a capsule radius of 0.3.
 */
#include "PhysicsFixture.h"
#include "common/CaseName.h"

#include "platform/core/Layers.h"
#include "platform/core/Time.h"

namespace physics_test {
namespace {

// The racer's own movement: x and z straight into the transform on every physics step.
struct Walker : Component {
    Vec3 direction{0, 0, 1};
    float speed = 3;
    // One step adds 3 * 0.02 = 0.06 units. The length of direction scales the speed, so a caller
    // has to pass a unit vector for speed to mean units per second.
    void FixedUpdate() override {
        transform().SetPosition(transform().position() + direction * (speed * Time::fixedDeltaTime()));
    }
};

class CharacterBodyTest : public PhysicsTest {
protected:
    // The y given to Floor is the top of the box, so the ground is at y = 0 and reaches 20 units
    // from the origin along x and z.
    void SetUp() override {
        PhysicsTest::SetUp();
        Floor("floor", {0, 0, 0}, {40, 1, 40});
    }
    // The object's position is at its feet, so a racer standing on the ground has y = 0. It walks
    // from the first step on; a test that needs it to stand still sets the walker's speed to 0
    // before stepping.
    GameObject& Racer(const Vec3& feet, const Vec3& direction = {0, 0, 1}) {
        GameObject& o = scene.CreateObject("racer");
        o.transform().SetPosition(feet);
        o.AddComponent<CharacterBody>();
        Walker& w = o.AddComponent<Walker>();
        w.direction = direction;
        return o;
    }
    // A box standing on the floor with its near face at z = nearZ.
    GameObject& Block(const std::string& name, float nearZ, float height, float depth = 4, float width = 40) {
        // Passing height as the top puts the bottom at y = 0, and the centre lies half the depth
        // behind the near face: nearZ = 2 with depth 4 spans z = 2 to 6.
        return Floor(name, {0, height, nearZ + depth / 2}, {width, height, depth});
    }
};

// PrintTo is brought into this namespace because gtest looks it up by the namespace of the value
// it prints.
struct LedgeCase {
    const char* name;
    float height;
    bool climbs;
};
using testcases::PrintTo;

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class LedgeTest : public CharacterBodyTest, public testing::WithParamInterface<LedgeCase> {};

TEST_P(LedgeTest, RisesOntoLowLedgesAndStopsAtHighOnes) {
    const LedgeCase& c = GetParam();
    Block("ledge", 2, c.height);
    GameObject& racer = Racer({0, 0, 0});
    Step(50);  // 3 units of walking
    Vec3 p = racer.transform().position();
    if (c.climbs) {
        EXPECT_NEAR(p.y, c.height, 0.005f);
        EXPECT_NEAR(p.z, 3.0f, 0.05f);
    } else {
        EXPECT_NEAR(p.y, 0.0f, 0.005f);
        EXPECT_NEAR(p.z, 2.0f - 0.3f, 0.02f);  // its capsule's front against the face
    }
    EXPECT_TRUE(racer.GetComponent<CharacterBody>()->isGrounded());
}

// The cases close in on the climbing limit from both sides: 0.25 is still climbed and 0.3 is not,
// so a change of the body's step height beyond that gap turns a case over.
INSTANTIATE_TEST_SUITE_P(Ledges, LedgeTest,
                         testing::Values(LedgeCase{"Curb", 0.05f, true}, LedgeCase{"Step", 0.2f, true},
                                         LedgeCase{"AtStepHeight", 0.25f, true},
                                         LedgeCase{"JustTooHigh", 0.3f, false},
                                         LedgeCase{"KneeHigh", 0.4f, false}, LedgeCase{"Wall", 1.0f, false}),
                         [](const testing::TestParamInfo<LedgeCase>& testInfo) {
                             // The name becomes part of the test's name, so gtest needs it unique
                             // within the table and made of letters, digits or underscores.
                             return testInfo.param.name;
                         });

// The hooks get a plain pointer to this log, so it has to outlive their registration.
struct HookLog {
    std::vector<PhysicsWorld::Stage> stages;
    std::vector<PhysicsWorld::RacerSweep> sweeps;
};

TEST_F(CharacterBodyTest, StageAndSweepHooksSeeEachStepWithoutChangingIt) {
    Block("wall", 2, 1);  // too high to climb: the racer stops at it
    GameObject& racer = Racer({0, 0, 0});
    HookLog seen;
    World().SetStageHook(
        [](void* context, PhysicsWorld::Stage done) {
            static_cast<HookLog*>(context)->stages.push_back(done);
        },
        &seen);
    World().SetSweepHook(
        [](void* context, const PhysicsWorld::RacerSweep& sweep) {
            static_cast<HookLog*>(context)->sweeps.push_back(sweep);
        },
        &seen);
    Step(50);
    using S = PhysicsWorld::Stage;
    // The order of the stages is part of what is checked: a step reports these eight once, so 50
    // steps give 400 entries and entry i must equal oneStep[i % 8].
    const std::vector<S> oneStep = {S::Start,     S::Sync,   S::RacerMoves, S::RigidBodies,
                                    S::WriteBack, S::Bounds, S::Reports,    S::Delivery};
    ASSERT_EQ(seen.stages.size(), 50 * oneStep.size());
    for (size_t i = 0; i < seen.stages.size(); ++i) EXPECT_EQ(seen.stages[i], oneStep[i % oneStep.size()]);
    // Every step sweeps the racer at least once; against the wall its sweeps hit.
    ASSERT_GE(seen.sweeps.size(), 50u);
    // There is one racer in the scene, so a single key is expected in all the recorded sweeps.
    uint64_t key = 0;
    for (const auto& s : World().Shapes())
        if (s.kind == PhysicsWorld::Shape::Kind::Racer) key = s.key;
    size_t hits = 0;
    for (const auto& s : seen.sweeps) {
        EXPECT_EQ(s.racer, key);
        if (s.hit) {
            ++hits;
            // The fraction is the part of the sweep covered before the hit; a hit has to cut the
            // move short.
            EXPECT_LT(s.fraction, 1.0f);
        }
    }
    EXPECT_GT(hits, 0u);
    // Where the racer stops is where it stops without hooks (the ledge test's high-ledge case).
    Vec3 p = racer.transform().position();
    EXPECT_NEAR(p.y, 0.0f, 0.005f);
    EXPECT_NEAR(p.z, 2.0f - 0.3f, 0.02f);
    // Clearing the hooks must come before the log goes out of scope. The extra step then shows
    // that a cleared hook is no longer called.
    World().SetStageHook(nullptr, nullptr);
    World().SetSweepHook(nullptr, nullptr);
    size_t before = seen.stages.size();
    Step();
    EXPECT_EQ(seen.stages.size(), before);
}

// Step i starts at z = 1 + 0.5 * i with its top at 0.2 * (i + 1), so each rise of 0.2 is under the
// climbing limit. The last one starts at z = 3 with its top at 1, and 60 steps walk 3.6 units,
// enough to end on it.
TEST_F(CharacterBodyTest, ClimbsAStairOfBuiltSteps) {
    for (int i = 0; i < 5; ++i)
        Block("step" + std::to_string(i), 1.0f + 0.5f * static_cast<float>(i),
              0.2f * static_cast<float>(i + 1), i < 4 ? 0.5f : 4.0f);
    GameObject& racer = Racer({0, 0, 0});
    Step(60);
    EXPECT_NEAR(racer.transform().position().y, 1.0f, 0.005f);
    EXPECT_GT(racer.transform().position().z, 3.0f);
}

TEST_F(CharacterBodyTest, SlidesAlongAWallItCannotClimb) {
    Block("wall", 2, 1.0f);
    Vec3 diagonal = glm::normalize(Vec3(1, 0, 1));
    // It starts 0.1 short of the place where its capsule meets the wall, z = 2 - 0.3 = 1.7, so
    // nearly the whole second is spent sliding.
    GameObject& racer = Racer({0, 0, 1.6f}, diagonal);
    Step(50);
    Vec3 p = racer.transform().position();
    EXPECT_NEAR(p.z, 1.7f, 0.02f);
    // Along the wall it keeps the sideways part of its move: 3 * 0.707 per second for a second.
    EXPECT_NEAR(p.x, 3.0f * diagonal.x, 0.1f);
    EXPECT_NEAR(p.y, 0.0f, 0.005f);
}

TEST_F(CharacterBodyTest, FallsUnderGravityAndLandsOnTheFloor) {
    GameObject& racer = Racer({0, 3, 0});
    racer.GetComponent<Walker>()->speed = 0;
    auto* body = racer.GetComponent<CharacterBody>();
    // Ten steps are 0.2 s: long enough to pick up speed, too short to reach the floor.
    Step(10);
    float y = racer.transform().position().y;
    EXPECT_LT(y, 3.0f);
    EXPECT_GT(y, 2.0f);
    EXPECT_LT(body->verticalSpeed(), -1.0f);
    EXPECT_FALSE(body->isGrounded());
    Step(80);
    EXPECT_NEAR(racer.transform().position().y, 0.0f, 0.005f);
    EXPECT_TRUE(body->isGrounded());
    // Landing has to clear the falling speed to exactly 0, not merely make it small.
    EXPECT_EQ(body->verticalSpeed(), 0.0f);
}

TEST_F(CharacterBodyTest, WalksOffALedgeAndFallsToTheFloorBelow) {
    Block("platform", -4, 2.0f, 5);  // top at 2 from z = -4 to 1
    GameObject& racer = Racer({0, 2, 0});
    // 30 steps walk 1.8 units, so the capsule's back is at z = 1.5, clear of the edge.
    Step(30);  // past the edge at z = 1 by more than its radius
    EXPECT_LT(racer.transform().position().y, 1.9f);
    Step(60);
    EXPECT_NEAR(racer.transform().position().y, 0.0f, 0.005f);
    EXPECT_GT(racer.transform().position().z, 3.0f);
}

// The drop of 0.2 is within the height it can climb. After 1.8 units it must be on the lower floor
// and grounded.
TEST_F(CharacterBodyTest, FollowsTheGroundDownASmallStep) {
    Block("platform", -4, 0.2f, 5);
    GameObject& racer = Racer({0, 0.2f, 0});
    Step(30);
    EXPECT_NEAR(racer.transform().position().y, 0.0f, 0.005f);
    EXPECT_TRUE(racer.GetComponent<CharacterBody>()->isGrounded());
}

TEST_F(CharacterBodyTest, ASolidShownAroundItsFeetLiftsItOut) {
    GameObject& racer = Racer({0, 0, 0});
    racer.GetComponent<Walker>()->speed = 0;
    Step(5);
    // The new box spans z = -2 to 2, so the standing racer is suddenly 0.15 deep in it and has two
    // steps to come out on top.
    Block("step", -2, 0.15f);
    Step(2);
    EXPECT_NEAR(racer.transform().position().y, 0.15f, 0.01f);
}

TEST_F(CharacterBodyTest, HiddenSolidsAreNotSolid) {
    GameObject& wall = Block("wall", 2, 1.0f, 1);
    GameObject& racer = Racer({0, 0, 0});
    wall.SetActive(false);
    Step(50);
    EXPECT_NEAR(racer.transform().position().z, 3.0f, 0.05f);
    EXPECT_NEAR(racer.transform().position().y, 0.0f, 0.005f);
}

TEST_F(CharacterBodyTest, ALayerThatMeetsOnlyFloorsPassesWalls) {
    Layers::Define(8, "Invisible");
    Layers::Define(9, "Floor");
    // Layer 8 is set to ignore the 31 others, itself included, which leaves layer 9 as the one it
    // meets; the floor therefore has to move to that layer.
    for (int l = 0; l < 32; ++l)
        if (l != 9) Physics::IgnoreLayerCollision(8, l);
    scene.Find("floor")->layer = 9;
    Block("wall", 2, 1.0f, 1);
    GameObject& racer = Racer({0, 0, 0});
    racer.layer = 8;
    Step(50);
    EXPECT_NEAR(racer.transform().position().z, 3.0f, 0.05f);
    EXPECT_NEAR(racer.transform().position().y, 0.0f, 0.005f);  // the floor still holds it
    racer.layer = 0;  // back to normal inside the wall: pushed out, no longer passing it
    Step(60);
    // Which side it is pushed out on is left open, so both are accepted: in front of the face at z
    // = 2 or behind the one at z = 3, by about a radius.
    EXPECT_TRUE(racer.transform().position().z < 2.0f - 0.29f ||
                racer.transform().position().z > 3.0f + 0.29f);
}

TEST_F(CharacterBodyTest, AHeightSetByCodePlacesItWithoutSweeping) {
    Block("wall", 2, 1.0f, 1);
    GameObject& racer = Racer({0, 0, 0});
    // The walker still writes the position on each step, but with speed 0 it writes back the same
    // one, so the moves made here are the test's own.
    racer.GetComponent<Walker>()->speed = 0;
    Step(2);
    racer.transform().SetPosition({0, 1.0f, 2.5f});  // onto the wall top, as the podium places racers
    Step();
    EXPECT_TRUE(math::NearlyEqual(racer.transform().position(), {0, 1.0f, 2.5f}));
    racer.GetComponent<CharacterBody>()->Teleport({0, 0, 5});
    Step();
    EXPECT_NEAR(racer.transform().position().z, 5.0f, 1e-5f);
    EXPECT_NEAR(racer.transform().position().y, 0.0f, 0.005f);
    // Level with it but further than any racer walks in a step: placed too, through the wall.
    racer.transform().SetPosition({0, 0, 1});
    // Going from z = 5 to 1 crosses the wall at 2 to 3. A swept move would have stopped near z =
    // 3.3; walking covers just 0.06 in a step, which is how a jump of 4 can be told apart.
    Step();
    EXPECT_NEAR(racer.transform().position().z, 1.0f, 1e-5f);
}

TEST_F(CharacterBodyTest, ItsTriggerVolumesMoveWithItAndReport) {
    GameObject& racer = Racer({0, 0, 0});
    Volume("contact", {0, 0.5f, 0}, Vec3(0.6f), true, &racer.transform());
    Volume("tree", {0, 0.5f, 2});
    // After 1.8 units the contact volume's front is at z = 2.1, past the tree's centre. Both sides
    // hear of the meeting once, although the overlap lasts for more than one step.
    Step(30);
    EXPECT_EQ(TakeLog(), (Lines{"contact+tree", "tree+contact"}));
}

TEST_F(CharacterBodyTest, RacersBlockEachOtherUnlessTheMatrixSaysNo) {
    GameObject& a = Racer({0, 0, 0});
    GameObject& b = Racer({0, 0, 2});
    b.GetComponent<Walker>()->speed = 0;
    Step(50);
    // Two capsules of radius 0.3 touch at a distance of 0.6, so the walker has to stay behind z =
    // 1.4.
    EXPECT_LT(a.transform().position().z, 2.0f - 0.59f);
    Physics::IgnoreLayerCollision(0, 0);
    Physics::IgnoreLayerCollision(0, 0, false);  // a matrix change that ends where it began changes nothing
    Layers::Define(8, "Invisible");
    a.layer = 8;
    Physics::IgnoreLayerCollision(8, 0);
    Step(50);
    EXPECT_GT(a.transform().position().z, 2.5f);
    EXPECT_LT(a.transform().position().y, 0.0f);  // it meets no floor either and falls
}

TEST_F(CharacterBodyTest, PushesDynamicBodiesAside) {
    GameObject& crate = scene.CreateObject("crate");
    crate.transform().SetPosition({0, 0.25f, 2});
    crate.AddComponent<BoxCollider>(BoxColliderDef{Vec3(0.5f), Vec3(0), false});
    crate.AddComponent<RigidBody>();
    GameObject& racer = Racer({0, 0, 0});
    Step(50);
    EXPECT_NEAR(racer.transform().position().z, 3.0f, 0.05f);
    // The near face starts at z = 1.75, inside the racer's path. The racer must cover its full 3
    // units while the crate gives way.
    EXPECT_GT(crate.transform().position().z, 2.2f);
}

TEST_F(CharacterBodyTest, BadDefinitionIsReportedAndTheOldOneStays) {
    GameObject& racer = Racer({0, 0, 0});
    auto* body = racer.GetComponent<CharacterBody>();
    CharacterBodyDef bad;
    // A height of 0.6 is less than twice the radius of 0.5, so the whole definition is refused and
    // the radius stays 0.3.
    bad.radius = 0.5f;
    bad.height = 0.6f;
    body->SetDef(bad);
    EXPECT_EQ(body->def().radius, 0.3f);
    ASSERT_EQ(Log::Errors().size(), 1u);
    EXPECT_NE(Log::Errors()[0].find("height must be at least twice the radius"), std::string::npos);
    CharacterBodyDef wide;
    wide.radius = 0.45f;
    body->SetDef(wide);
    Block("wall", 2, 1.0f);
    Step(50);
    // The wider radius is in force without adding the body again: it now stops at 2 - 0.45 = 1.55
    // instead of 1.7.
    EXPECT_NEAR(racer.transform().position().z, 2.0f - 0.45f, 0.02f);
}

}  // namespace
}  // namespace physics_test
