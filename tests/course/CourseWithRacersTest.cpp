// The course with the racers' own code: these tests walk racers into trees, pieces and steps and check what
// the Parts say the racers then carry. They need Player (Parts 3.1, 3.2, 3.3) and Enemy (Parts 4.1, 4.2)
// as well as the course classes; the tests of the course classes alone are in the other files.
#include "CourseSceneFixture.h"

namespace coursetest {
namespace {

// Exercises racers and course objects together through positions alone: each test builds its
// scene, runs a Step, sets the load with Carry, then moves a racer's root with WalkZ so that
// contacts do the rest. CollectedAm is the index of the topmost log shown, so an empty racer has
// -1 and Carry(3) gives 2. Results are read back from the racer's fields, the step objects and the
// finish, some only after polling with StepUntil because logs take time to fly in.
class CourseWithRacersTest : public CourseTest {
protected:
    // Counts the active slot objects, which is one more than CollectedAm. Each reference is
    // dereferenced, so the list may not hold an empty one.
    static int Shown(const std::vector<platform::Ref<GameObject>>& slots) {
        int n = 0;
        for (auto& s : slots) n += s->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(CourseWithRacersTest, PlayerWalkingIntoATreeChopsItAndCarriesItsLogs) {
    PlayerRig p = AddPlayer({0, 0, 0});
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step();
    Carry(*p.player, 0);
    WalkZ(*p.root, 4.6f);
    EXPECT_TRUE(p.player->ChopTree);
    EXPECT_TRUE(t.tree->Destroyed);
    EXPECT_FALSE(Listed(t, 1));
    EXPECT_GE(Pulses(platform::HapticPattern::RigidImpact), 1);
    const int logs =
        static_cast<int>(t.holders[0]->logs.size());  // the first felling spills the first holder
    // Logs are counted as they arrive, not when the tree falls, so the count is polled. The target
    // is an index: a holder of 5 logs ends at CollectedAm 4 with 5 slots shown.
    ASSERT_GT(StepUntil([&] { return p.player->CollectedAm == logs - 1; }, 150), 0);
    EXPECT_FALSE(p.player->ChopTree);
    EXPECT_EQ(p.player->Score, logs);
    EXPECT_EQ(Shown(p.player->TreeLogs), logs);
}

TEST_F(CourseWithRacersTest, StepsCostALogUnlessTheyAreInTheRacersOwnColour) {
    PlayerRig p = AddPlayer({0, 0, 8});
    EnemyRig e = AddEnemy({4, 0, 0});
    StairRig s = AddStair({0, 0, 10});
    Step();
    s.steps[1]->SetActive(true);
    s.steps[1]->GetComponent<MeshRenderer>()->SetMaterial(e.en->DefPlayerMat);
    s.steps[2]->SetActive(true);
    s.steps[2]->GetComponent<MeshRenderer>()->SetMaterial(p.player->DefPlayerMat);
    s.manager->CloseFirstUnbuiltStep();
    // Three logs mean CollectedAm 2; two paid steps bring it to 0, which still leaves one log
    // shown.
    Carry(*p.player, 3);
    WalkZ(*p.root, s.IntoStep(2));        // into steps 0, 1 and 2 from below
    EXPECT_EQ(p.player->CollectedAm, 0);  // step 0 (new) and step 1 (another's) cost one each; step 2 is free
    EXPECT_EQ(Shown(p.player->TreeLogs), 1);
    EXPECT_NEAR(p.player->MaxMovZ, s.StepZ(2), 1e-5f);
    EXPECT_EQ(s.steps[1]->GetComponent<MeshRenderer>()->material(), p.player->DefPlayerMat);
    // A pulse goes with each log spent, so the free step adds none.
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 2);
}

TEST_F(CourseWithRacersTest, PlayerWithoutLogsBuildsNothing) {
    PlayerRig p = AddPlayer({0, 0, 8});
    StairRig s = AddStair({0, 0, 10});
    Step();
    Carry(*p.player, 0);
    WalkZ(*p.root, 10.6f);
    for (GameObject* step : s.steps) EXPECT_FALSE(step->activeSelf());
}

TEST_F(CourseWithRacersTest, PlayerClimbingTheWholeStairReachesTheNextFloorOnce) {
    PlayerRig p = AddPlayer({0, 0, 8});
    StairRig s = AddStair({0, 0, 10});
    // Completing a stair looks for a stair on the next floor, so this one has to exist before the
    // climb.
    AddUpperStair(2, {0, 3, 30}, true);
    TreeRig upper = AddTree({0, 3, 32}, 2);
    upper.root->SetActive(false);
    Step();
    // Steps 0 to Top() cost Top() + 1 logs, which leaves two. With Top() at 9, 12 logs give
    // CollectedAm 11, and ten steps bring it to 1.
    Carry(*p.player, s.Top() + 3);
    WalkZ(*p.root, s.IntoStep(s.Top()));  // onto the top step
    EXPECT_EQ(p.player->Floor, 2);
    EXPECT_EQ(p.player->CollectedAm, 1);  // a log a step
    EXPECT_TRUE(upper.root->activeSelf());
    // Back below the top step and up into it again before the limit rises: no second completion.
    WalkZ(*p.root, s.IntoStep(s.Top() - 1));
    WalkZ(*p.root, s.IntoStep(s.Top()));
    EXPECT_EQ(p.player->Floor, 2);
    EXPECT_EQ(p.player->CollectedAm, 1);
}

TEST_F(CourseWithRacersTest, PlayerCompletingALastFloorStairReachesThePodiumFirst) {
    PlayerRig p = AddPlayer({0, 0, 8});
    StairRig s = AddStair({0, 0, 10}, true);
    Step();
    Carry(*p.player, s.Top() + 2);
    WalkZ(*p.root, s.IntoStep(s.Top()), [&] { return finish->AlreadyWon; });
    EXPECT_TRUE(finish->AlreadyWon);
    EXPECT_TRUE(p.player->Ended);
    // The player's floor rises even on the last floor; an AI racer's stays at 1 in the same
    // situation.
    EXPECT_EQ(p.player->Floor, 2);
}

TEST_F(CourseWithRacersTest, AiRacerGetsTheLogsOfTheTreeItChops) {
    // The player stands 6 units to the side, so contacts along x = 0 come from the AI racer.
    AddPlayer({-6, 0, 0});
    EnemyRig e = AddEnemy({0, 0, 0});
    StairRig s = AddStair({4, 0, 10});
    e.en->Bridge = s.holder;
    TreeRig t = AddTree({0, 0, 5}, 1);
    Step();
    Carry(*e.en, 0);
    WalkZ(*e.root, 4.6f);
    EXPECT_TRUE(t.tree->Destroyed);
    const int logs =
        static_cast<int>(t.holders[0]->logs.size());  // the first felling spills the first holder
    ASSERT_GT(StepUntil([&] { return e.en->CollectedAm == logs - 1; }, 150), 0);
    EXPECT_EQ(Shown(e.en->TreeLogs), logs);
}

TEST_F(CourseWithRacersTest, AiRacerWithoutLogsTurnsBackAtAStep) {
    AddPlayer({-6, 0, 0});
    EnemyRig e = AddEnemy({0, 0, 8});
    StairRig s = AddStair({0, 0, 10});
    e.en->Bridge = s.holder;
    Step();
    Carry(*e.en, 0);
    WalkZ(*e.root, 9.9f);
    // BridgePos is where the racer heads next: the foot of the stair when it has no log, the step
    // itself once it has built one.
    EXPECT_EQ(e.en->BridgePos.Get(), s.holder->StairStartPos.Get());
    EXPECT_FALSE(s.steps[0]->activeSelf());
}

TEST_F(CourseWithRacersTest, AiRacerBuildsAStepInItsColour) {
    AddPlayer({-6, 0, 0});
    EnemyRig e = AddEnemy({0, 0, 8});
    StairRig s = AddStair({0, 0, 10});
    e.en->Bridge = s.holder;
    Step();
    Carry(*e.en, 2);
    WalkZ(*e.root, 9.9f);
    EXPECT_TRUE(s.steps[0]->activeSelf());
    EXPECT_EQ(s.steps[0]->GetComponent<MeshRenderer>()->material(), e.en->DefPlayerMat);
    EXPECT_EQ(e.en->CollectedAm, 0);
    EXPECT_NEAR(e.en->MaxMovZ, s.StepZ(0), 1e-5f);
    EXPECT_EQ(e.en->BridgePos.Get(), s.steps[0]);
}

TEST_F(CourseWithRacersTest, AiRacerCompletingALastFloorStairEndsTheRace) {
    PlayerRig p = AddPlayer({-6, 0, 0});
    EnemyRig e = AddEnemy({0, 0, 8});
    StairRig s = AddStair({0, 0, 10}, true);
    e.en->Bridge = s.holder;
    Step();
    Carry(*e.en, s.Top() + 2);
    WalkZ(*e.root, s.IntoStep(s.Top()), [&] { return finish->AlreadyWon; });
    EXPECT_TRUE(finish->AlreadyWon);
    EXPECT_EQ(e.en->Floor, 1);
    EXPECT_TRUE(p.player->Ended);
}

TEST_F(CourseWithRacersTest, LoosePieceSwitchedToThePlayerCountsForThePlayer) {
    PlayerRig p = AddPlayer({0, 0, 4});
    EnemyRig e = AddEnemy({0, 0, 12});
    Step();
    Carry(*p.player, 0);
    Carry(*e.en, 0);
    LogScript& piece = *e.en->DropableLogs[0];
    piece.transform().SetParent(nullptr, true);
    piece.transform().SetPosition({0, 0.8f, 0});
    piece.gameObject().SetActive(true);
    piece.enemySC = e.en;
    // Slot 0 is the next free slot of a racer at CollectedAm -1. Target is set before MoveTo
    // starts the flight.
    piece.Target = e.en->TreeLogs[0];
    piece.MoveTo = true;
    // The player at z 4 stands between the piece and the AI racer at z 12. An unswitched piece
    // would need about 75 steps for those 12 units (8 units per second, 0.02 s a step), so it too
    // would arrive within the limit and show up in the counts below.
    ASSERT_GT(StepUntil([&] { return !piece.gameObject().activeSelf(); }, 100), 0);
    EXPECT_EQ(p.player->CollectedAm, 0);
    EXPECT_EQ(e.en->CollectedAm, -1);
}

}  // namespace
}  // namespace coursetest
