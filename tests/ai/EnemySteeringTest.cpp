#include "AiFixture.h"
#include "common/CaseName.h"

#include <algorithm>
#include <set>

namespace ai_test {
namespace {

class EnemySteeringTest : public AiTest {};

TEST_F(EnemySteeringTest, WaitsForTheStartThenWalksStraightToItsTargetAndStops) {
    Enemy& en = Racer({0, 0, 0});
    Run(1.0f);
    EXPECT_FALSE(en.canMove);
    EXPECT_EQ(en.anim->GetCurrentStateName(), "idle");
    EXPECT_NEAR(Flat(en.transform().position(), {0, 0, 0}), 0, 1e-5f);

    Release(en);
    EXPECT_EQ(en.CollectedAm, -1);
    en.TargetPosition = {3, 0, 4};
    Run(0.5f);
    // 3 units a second along the line to the target, facing it, on the floor.
    const Vec3 p = en.transform().position();
    EXPECT_NEAR(p.x, 0.6f * 1.5f, 0.07f);
    EXPECT_NEAR(p.z, 0.8f * 1.5f, 0.07f);
    EXPECT_NEAR(p.y, 0, 0.02f);
    EXPECT_NEAR(glm::dot(en.transform().forward(), Vec3(0.6f, 0, 0.8f)), 1, 1e-3f);
    EXPECT_EQ(en.anim->GetCurrentStateName(), "run");

    Run(2.0f);
    EXPECT_NEAR(Flat(en.transform().position(), {3, 0, 4}), 0, 1e-4f);
    EXPECT_EQ(en.anim->GetCurrentStateName(), "idle");
}

struct ClampCase {
    const char* name;
    Vec3 target;
    float expectZ;
};
using testcases::PrintTo;

class ZRangeTest : public EnemySteeringTest, public testing::WithParamInterface<ClampCase> {};

TEST_P(ZRangeTest, ItsZStaysInItsRange) {
    const ClampCase& c = GetParam();
    Enemy& en = Racer({0, 0, 0});
    en.MinMovZ = -1.5f;
    en.MaxMovZ = 2.0f;
    Frames(1);
    Release(en);
    en.TargetPosition = c.target;
    Run(4.0f);
    // Held at the limit it still edges sideways towards the target.
    EXPECT_NEAR(en.transform().position().z, c.expectZ, 0.02f);
    EXPECT_GT(en.transform().position().x * c.target.x, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Targets, ZRangeTest,
                         testing::Values(ClampCase{"Ahead", {1, 0, 6}, 2.0f},
                                         ClampCase{"Behind", {-1, 0, -5}, -1.5f},
                                         ClampCase{"Inside", {1, 0, 1}, 1}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(EnemySteeringTest, DoesNotTurnWhileItsPositionLiesOnAnAxis) {
    Enemy& en = Racer({0, 0, 0});
    en.transform().SetEulerAngles({0, 90, 0});
    Frames(1);
    Release(en);
    en.TargetPosition = {0, 0, 3};  // walks along x = 0
    Run(0.5f);
    EXPECT_GT(en.transform().position().z, 1.0f);
    EXPECT_NEAR(glm::dot(en.transform().forward(), Vec3(1, 0, 0)), 1, 1e-4f);

    en.TargetPosition = {2, 0, 4};
    Frames(2);
    const Vec3 p = en.transform().position();
    EXPECT_NEAR(glm::dot(en.transform().forward(), glm::normalize(Vec3(2 - p.x, 0, 4 - p.z))), 1, 0.01f);
}

// Arrival is judged on the ground plan, so a target the racer's feet cannot be level with is reached all the
// same: a loose log seen while it is still in the air after a spill, or a point on a step.
TEST_F(EnemySteeringTest, ATargetAtAnotherHeightIsReachedOnTheGroundPlan) {
    for (float above : {0.5f, 0.6f, -0.3f}) {
        Tree({5, 0, 5});
        Enemy& en = Racer({0, 0, 0});
        Frames(1);
        Release(en);
        en.TargetPosition = {1, above, 1};
        ASSERT_TRUE(RunUntil(3.0f, [&] { return en.TargetPosition == Vec3(5, 0, 5); })) << above;
        EXPECT_EQ(en.stats.stalls, 0);
        en.gameObject().SetActive(false);
        gen->AvalTrees.clear();
    }
}

// A log piece scattered by a spill and seen by the detector while it still hangs in the air.
TEST_F(EnemySteeringTest, ALogPieceSeenInTheAirIsWalkedToAndTakenOff) {
    Tree({5, 0, 5});
    auto& holder = scene->CreateObject("Spill");
    LogScript& piece = Piece(holder, {2, 0.6f, 2});
    piece.gameObject().SetActive(true);
    Enemy& en = Racer({0, 0, 0});
    Frames(1);
    Release(en);
    en.TargetPosition = piece.transform().position();
    ASSERT_TRUE(RunUntil(3.0f, [&] { return en.TargetPosition == Vec3(5, 0, 5); }));
    EXPECT_EQ(en.stats.stalls, 0);
}

struct ChoiceCase {
    const char* name;
    int trees;
    std::set<int> chosen;  // the trees it picks over many choices
};
using testcases::PrintTo;

class TreeChoiceTest : public EnemySteeringTest, public testing::WithParamInterface<ChoiceCase> {};

TEST_P(TreeChoiceTest, NeverPicksTheLastOfTwoOrMoreTrees) {
    const ChoiceCase& c = GetParam();
    std::vector<Vec3> at;
    for (int i = 0; i < c.trees; ++i) {
        at.push_back({1.5f * static_cast<float>(i), 0, 2});
        Tree(at.back());
    }
    Enemy& en = Racer({0, 0, 0});
    Frames(1);
    Release(en);
    std::set<int> chosen;
    auto note = [&] {
        auto it = std::find(at.begin(), at.end(), en.TargetPosition);
        ASSERT_NE(it, at.end());
        chosen.insert(static_cast<int>(it - at.begin()));
    };
    // Arriving at each target starts the next choice.
    for (int frame = 0; static_cast<float>(frame) * kStep < Enemy::kStuckSeconds - 0.5f; ++frame) {
        note();
        scene->Frame(kStep);
    }
    EXPECT_LT(Flat(en.transform().position(), en.TargetPosition), 1.6f);
    // Fleeing makes the same choice; many draws show which trees can come up.
    for (int i = 0; i < 200; ++i) {
        en.RunAway(en.CollectedAm);
        note();
    }
    EXPECT_EQ(chosen, c.chosen);
}

INSTANTIATE_TEST_SUITE_P(Lists, TreeChoiceTest,
                         testing::Values(ChoiceCase{"OneTree", 1, {0}}, ChoiceCase{"TwoTrees", 2, {0}},
                                         ChoiceCase{"ThreeTrees", 3, {0, 1}}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(EnemySteeringTest, ArrivingChoosesANewTreeHalfASecondToASecondLater) {
    Enemy& en = Racer({0, 0, 0});
    Frames(1);
    Release(en);
    en.TargetPosition = {0.9f, 0, 1.2f};  // reached after 0.5 s
    Tree({4, 0, 4});
    Tree({6, 0, 4});
    double arrived = -1;
    ASSERT_TRUE(RunUntil(3, [&] {
        if (arrived < 0 && en.inProgress) arrived = Now();
        return en.TargetPosition == Vec3(4, 0, 4);
    }));
    EXPECT_GE(Now() - arrived, 0.5 - 1e-6);
    EXPECT_LE(Now() - arrived, 1.1 + kStep + 1e-6);
    EXPECT_TRUE(en.canMove);
    EXPECT_TRUE(en.inProgress);
    // The arrival test rests another 0.3 s.
    ASSERT_TRUE(RunUntil(1, [&] { return !en.inProgress; }));
}

TEST_F(EnemySteeringTest, WithNoStandingTreeItKeepsItsTargetAndRetriesUntilOneStands) {
    Enemy& en = Racer({0, 0, 0});
    Frames(1);
    Release(en);
    en.TargetPosition = {0.6f, 0, 0.8f};
    Run(4.0f);
    EXPECT_EQ(en.TargetPosition, Vec3(0.6f, 0, 0.8f));
    Tree({3, 0, 3});
    const double grown = Now();
    ASSERT_TRUE(RunUntil(2, [&] { return en.TargetPosition == Vec3(3, 0, 3); }));
    EXPECT_LE(Now() - grown, 1.1 + kStep + 1e-6);
}

TEST_F(EnemySteeringTest, UsesTheListOfItsOwnFloor) {
    Tree({-3, 0, 3}, 1);
    Tree({3, 0, 3}, 2);
    Tree({5, 0, 5}, 3);
    Enemy& en = Racer({0, 0, 0});
    Frames(1);
    Release(en);
    EXPECT_EQ(en.TargetPosition, Vec3(-3, 0, 3));  // the start always uses floor 1
    for (int floor : {2, 3}) {
        en.Floor = floor;
        en.RunAway(en.CollectedAm);
        EXPECT_EQ(en.TargetPosition, floor == 2 ? Vec3(3, 0, 3) : Vec3(5, 0, 5));
    }
    en.Floor = 4;  // no list: no choice
    en.RunAway(en.CollectedAm);
    EXPECT_EQ(en.TargetPosition, Vec3(5, 0, 5));
}

}  // namespace
}  // namespace ai_test
