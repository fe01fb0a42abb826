#include "AiFixture.h"
#include "common/CaseName.h"

#include <algorithm>

namespace ai_test {
namespace {

constexpr float kGiveUp = 2 * Enemy::kStuckSeconds + 3;  // two helps and the walk that follows

class EnemyProgressTest : public AiTest {
protected:
    GameObject& Point(const Vec3& at) {
        auto& o = scene->CreateObject("Point");
        o.transform().SetPosition(at);
        return o;
    }
};

struct StuckCase;

class StuckTest : public EnemyProgressTest, public testing::WithParamInterface<StuckCase> {
public:
    using AiTest::Ground;
    using AiTest::Released;
    using EnemyProgressTest::Point;
};

struct StuckCase {
    const char* name;
    std::function<std::vector<Enemy*>(StuckTest&)> setUp;  // the racers it makes
};
using testcases::PrintTo;

// A racer that walks without getting anywhere is helped on well before a player would call it stuck.
TEST_P(StuckTest, ARacerThatGetsNowhereIsHelpedOn) {
    Tree({5, 0, 1.5f});
    std::vector<Enemy*> racers = GetParam().setUp(*this);
    Run(2);
    std::vector<Vec3> stuckAt;
    for (Enemy* en : racers) stuckAt.push_back(en->transform().position());
    Run(1);
    for (size_t i = 0; i < racers.size(); ++i)
        ASSERT_LT(Flat(racers[i]->transform().position(), stuckAt[i]), 0.05f) << "racer " << i << " moves";

    Run(kGiveUp);
    for (size_t i = 0; i < racers.size(); ++i) {
        const float gone = Flat(racers[i]->transform().position(), stuckAt[i]);
        EXPECT_GT(gone, Enemy::kProgressDistance) << "racer " << i;
        EXPECT_FALSE(racers[i]->AlreadyDown);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StuckTest,
    testing::Values(
        StuckCase{"TargetInsideASolid",
                  [](StuckTest& rig) {
                      rig.Ground({0, 1, 3}, {3, 3});  // a block it stops at, well short of the point inside
                      Enemy& en = rig.Released({0, 0, 0}, "Racer");
                      en.TargetPosition = {0, 0, 3};
                      return std::vector<Enemy*>{&en};
                  }},
        StuckCase{"TargetBeyondItsRange",
                  [](StuckTest& rig) {
                      Enemy& en = rig.Released({0, 0, 0}, "Racer");
                      en.MaxMovZ = 2;
                      en.TargetPosition = {0, 0, 6};
                      return std::vector<Enemy*>{&en};
                  }}),
    [](const auto& testInfo) { return testInfo.param.name; });

// Two racers meeting head-on on a stair, where no contact rule parts them, pass each other: each keeps to one
// side of the way it goes.
TEST_F(EnemyProgressTest, TwoRacersMeetingOnAStairPassEachOther) {
    for (float side : {-0.65f, 0.65f}) Ground({side, 1, 1.5f}, {0.1f, 12});  // the rails of a 1.2-wide stair
    Enemy& up = Released({0, 0, -2}, "Up");
    Enemy& down = Released({0, 0, 5}, "Down");
    for (auto [en, to] : {std::pair{&up, Vec3(0, 0, 7)}, {&down, Vec3(0, 0, -4)}}) {
        Carry(*en, 2);
        en->MinMovZ = -30;
        en->MaxMovZ = 30;
        en->BuildABridge = true;
        en->IsOnBridge = true;
        en->BridgePos = Point(to);
    }
    ASSERT_TRUE(
        RunUntil(4, [&] { return up.transform().position().z > 4 && down.transform().position().z < -1; }));
    EXPECT_EQ(up.stats.stalls + down.stats.stalls, 0);
    EXPECT_FALSE(up.AlreadyDown || down.AlreadyDown);
}

// Stuck halfway up its stair, a racer helped on a second time keeps to its stair: it walks back down to the
// foot instead of leaving bridge mode where the only way on is over the side.
TEST_F(EnemyProgressTest, ARacerStuckOnItsStairIsSentBackToTheFootAndStaysInBridgeMode) {
    Tree({5, 0, 1.5f});
    StairParts stair = Stair({0, 0, 5});
    test_common::GameParts::BuildSteps(*stair.manager, 2);
    for (GameObject* child : stair.holder->transform().children())
        if (child->GetComponent<StairLogSC>()) child->SetActive(false);  // no step ahead to take it on
    Enemy& en = Released({0, 0.4f, 5.6f}, "Climber");                    // on step 1
    Carry(en, 3);
    en.Bridge = stair.holder;
    en.BuildABridge = true;
    en.IsOnBridge = true;
    en.MaxMovZ = 5.6f;  // held where it stands: nothing ahead is reached
    en.BridgePos = Point({0, 0, 20});
    bool alwaysBuilding = true;
    const bool sentBack = RunUntil(2 * Enemy::kStuckSeconds + 1, [&] {
        alwaysBuilding = alwaysBuilding && en.BuildABridge;
        return en.BridgePos.Get() == stair.holder->StairStartPos.Get();
    });
    EXPECT_TRUE(sentBack);
    EXPECT_TRUE(alwaysBuilding);
}

// Its last log spent on the first step, a racer is sent back to its stair's foot while it still stands in
// the foot's volume, which then reports nothing new: reaching the foot sends it back to the trees at once.
TEST_F(EnemyProgressTest, ARacerBackAtItsStairsFootWithoutLogsGoesBackToTheTrees) {
    const Vec3 tree{4, 0, 1.5f};
    Tree(tree);
    StairManager& stair = test_common::GameParts::Stair(*scene, {{0, 0, 5}});
    StairHolder* holder = stair.gameObject().GetComponent<StairHolder>();
    const Vec3 foot = holder->StairStartPos->transform().position();
    Enemy& en = Released(foot + Vec3(0, 0, 0.2f), "Climber");  // in the foot's volume, facing the stair
    Carry(en, 1);
    en.Bridge = holder;
    en.GoToBridge();
    en.MaxMovZ = foot.z + 0.2f;                                  // held before the first step
    ASSERT_TRUE(RunUntil(0.5f, [&] { return en.IsOnBridge; }));  // the foot sent it up
    en.CollectedAm = -1;                                         // spent on the first step
    en.NoMoreLogs();
    ASSERT_EQ(en.BridgePos.Get(), holder->StairStartPos.Get());
    EXPECT_TRUE(RunUntil(1, [&] { return !en.BuildABridge && !en.IsOnBridge; }));
    Run(2.5f);
    EXPECT_EQ(en.TargetPosition, tree);
    EXPECT_EQ(en.stats.stalls, 0);
}

// A log seen from the top step before the racer's z range rose to it lies behind the range once it has: the
// racer would stand at its limit for good. It goes for a tree of its floor instead; a target within the new
// range stays.
TEST_F(EnemyProgressTest, ATargetLeftBehindByTheRisingRangeIsGivenUp) {
    const Vec3 tree{4, 0, 6};
    Tree(tree, 2);
    Enemy& en = Released({0, 0, 0.2f}, "Arrived");
    en.Floor = 2;
    en.TargetPosition = {1, 0, 3};
    en.MinMovZ = 0;
    en.LeaveTargetBehind();
    EXPECT_EQ(en.TargetPosition, Vec3(1, 0, 3));
    en.TargetPosition = {0.3f, 0.6f, -0.3f};  // the log, behind the top step
    en.LeaveTargetBehind();
    EXPECT_EQ(en.TargetPosition, tree);
    Run(2.5f);
    EXPECT_EQ(en.stats.stalls, 0);
}

// A stall is standing still for more than 2 s with somewhere to go; lying knocked down, chopping or waiting
// for a tree to stand again is no stall.
TEST_F(EnemyProgressTest, StandingStillWithSomewhereToGoIsCountedAsAStall) {
    Tree({5, 0, 1.5f});
    Enemy& held = Released({0, 0, 0}, "Held");
    held.MaxMovZ = 0;
    held.TargetPosition = {0, 0, 3};  // beyond its z range: it stands at the limit
    Enemy& down = Released({-4, 0, 0}, "Down");
    down.MaxMovZ = 0;
    down.TargetPosition = {-4, 0, 3};
    down.DropAllLogs();
    Run(2.1f);
    EXPECT_EQ(down.stats.stalls, 0);  // it still lies there
    EXPECT_EQ(held.stats.stalls, 1);
    Run(1.5f);
    EXPECT_EQ(held.stats.stalls, 1);  // one stall however long it lasts

    gen->AvalTrees.clear();  // every tree felled: it waits for one to stand again
    Enemy& waiting = Released({4, 0, 0}, "Waiting");
    waiting.TargetPosition = {4, 0, 0};
    Run(3);
    EXPECT_EQ(waiting.stats.stalls, 0);
}

TEST_F(EnemyProgressTest, ATreeThatStandsAroundItWithoutTellingItIsChoppedAfterAll) {
    TreeSC& tree = ChoppableTree({0, 0, 3});
    tree.treeH->FirstCol = true;  // claimed: walking in chops nothing
    Enemy& en = Released({0, 0, 0}, "Racer");
    Run(2);
    ASSERT_LT(Flat(en.transform().position(), tree.transform().position()), 0.01f);
    tree.treeH->FirstCol = false;  // free again, and the racer already inside
    Run(Enemy::kStuckSeconds);
    EXPECT_EQ(en.stats.treesChopped, 1);
    Run(1);
    EXPECT_EQ(en.CollectedAm, 2);
}

TEST_F(EnemyProgressTest, ARacerThatWalksOffTheCourseIsPutBackAndTurnsToTheTrees) {
    Tree({0, 0, 30});
    Enemy& en = Released({0, 0, 36}, "Racer");
    en.MaxMovZ = 50;
    en.TargetPosition = {0, 0, 45};  // out beyond the floor's edge at z = 40
    float lowest = 0;
    ASSERT_TRUE(RunUntil(3, [&] {
        lowest = std::min(lowest, en.transform().position().y);
        return en.TargetPosition == Vec3(0, 0, 30);
    }));
    EXPECT_LT(lowest, -Footing::kFallDepth + 0.5f);
    EXPECT_GT(lowest, -Footing::kFallDepth - 1.0f);
    const Vec3 back = en.transform().position();
    EXPECT_LT(back.z, 40);
    EXPECT_NEAR(back.y, 0, 0.01f);
    Run(4);
    EXPECT_LT(Flat(en.transform().position(), {0, 0, 30}), 0.1f);
    EXPECT_NEAR(en.transform().position().y, 0, 0.02f);
}

TEST_F(EnemyProgressTest, ARacerThatStepsOffAStairsSideOntoTheFloorIsLeftThere) {
    Ground({0, 4, 10}, {1.2f, 4});  // as high as the tallest stair
    Enemy& en = Released({0, 4, 10}, "Racer");
    en.TargetPosition = {3, 0, 10};
    Run(2);
    EXPECT_LT(Flat(en.transform().position(), {3, 0, 10}), 0.1f);
    EXPECT_NEAR(en.transform().position().y, 0, 0.02f);
}

TEST_F(EnemyProgressTest, ARacerWaitingForTheStartIsLeftAlone) {
    Tree({5, 0, 1.5f});
    Enemy& en = Racer({0, 0, 0}, "Waiting");
    en.TargetPosition = {3, 0, 3};
    Run(3 * Enemy::kStuckSeconds);
    EXPECT_NEAR(Flat(en.transform().position(), {0, 0, 0}), 0, 1e-5f);
    EXPECT_EQ(en.TargetPosition, Vec3(3, 0, 3));
    EXPECT_FALSE(en.canMove);
}

TEST_F(EnemyProgressTest, AFallenRacerIsLeftToStandUpByItself) {
    Tree({5, 0, 1.5f});
    Enemy& en = Released({0, 0, 0}, "Fallen");
    en.MaxMovZ = 0;
    en.TargetPosition = {0, 0, 3};  // beyond its z range: out of reach of the arrival test
    Run(Enemy::kStuckSeconds - 1);
    en.DropAllLogs();
    Run(2);
    EXPECT_EQ(en.TargetPosition, Vec3(0, 0, 3));  // the time it lies there counts for nothing
    ASSERT_TRUE(RunUntil(3, [&] { return !en.AlreadyDown; }));
    Run(Enemy::kStuckSeconds - 1.5f);
    EXPECT_EQ(en.TargetPosition, Vec3(0, 0, 3));
    Run(3);
    EXPECT_EQ(en.TargetPosition, Vec3(5, 0, 1.5f));
}

TEST_F(EnemyProgressTest, ARacerWalkingOnIsNeverDisturbed) {
    Enemy& en = Released({-15, 0, 0}, "Walker");
    Tree({0, 0, 10});  // where a help would send it
    const Vec3 far{15, 0, 0};
    en.TargetPosition = far;
    ASSERT_TRUE(RunUntil(12, [&] { return Flat(en.transform().position(), far) < 0.01f; }));
    EXPECT_GT(Now(), Enemy::kStuckSeconds + 3);
    EXPECT_EQ(en.TargetPosition, far);
}

}  // namespace
}  // namespace ai_test
