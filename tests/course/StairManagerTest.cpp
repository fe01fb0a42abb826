// Stairs on the course classes alone: the step trigger's tests, the build rule of
// StairFunctionNew with the racer's fields read directly, the completion, SetZero and the 0.4 s limits.
// Spending the log itself (Player.LogFnct, Enemy.LogFnct) is the racers' and is tested with them.
#include "CourseSceneFixture.h"

namespace coursetest {
namespace {

class StairTest : public CourseTest {
protected:
    void SetUp() override {
        CourseTest::SetUp();
        p = AddPlayer({0, 0, 0});
        s = AddStair({0, 0, 10});
        Step();
    }
    /// What a step trigger does for the player before Player.BridgeFunction hands it to the stair.
    void BuildForPlayer(StairRig& st, int step) {
        st.manager->StairNumNew = step;
        st.manager->StairFunctionNew(p.player->DefPlayerMat, true);
    }
    void BuildForEnemy(StairRig& st, Enemy& en, int step) {
        st.manager->Enemy = &en;
        st.manager->StairNumNew = step;
        st.manager->StairFunctionNew(en.DefPlayerMat, false);
    }
    void Paint(StairRig& st, int step, const std::shared_ptr<Material>& m) {
        st.steps[static_cast<size_t>(step)]->SetActive(true);
        st.steps[static_cast<size_t>(step)]->GetComponent<MeshRenderer>()->SetMaterial(m);
        st.manager->CloseFirstUnbuiltStep();
    }
    std::shared_ptr<Material> MaterialOf(StairRig& st, int step) {
        return st.steps[static_cast<size_t>(step)]->GetComponent<MeshRenderer>()->material();
    }
    /// Hidden trees of an upper floor, listed.
    std::vector<TreeRig> UpperTrees(int floor, int count) {
        std::vector<TreeRig> out;
        for (int i = 0; i < count; ++i) {
            out.push_back(AddTree({static_cast<float>(4 * i) - 4, 3, 30}, floor));
            out.back().root->SetActive(false);
        }
        return out;
    }

    /// An AI racer whose stair is `s`, on a course with a floor-2 stair to go on to.
    EnemyRig Racer(const Vec3& feet, const std::string& name = "Racer") {
        if (gen->BridgeFloor2.empty()) AddUpperStair(2, {0, 3, 30}, true);
        EnemyRig e = AddEnemy(feet, name);
        e.en->Bridge = s.holder;
        return e;
    }

    PlayerRig p;
    StairRig s;
};

TEST_F(StairTest, PlayerTakesTheStairFromTheFlowController) { EXPECT_EQ(s.manager->pl.Get(), p.player); }

TEST_F(StairTest, HiddenStepIsBuiltInThePlayersColour) {
    Carry(*p.player, 3);
    BuildForPlayer(s, 0);
    EXPECT_TRUE(s.steps[0]->activeSelf());
    EXPECT_EQ(MaterialOf(s, 0), p.player->DefPlayerMat);
    EXPECT_NEAR(p.player->MaxMovZ, s.StepZ(0), 1e-5f);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 1);
}

TEST_F(StairTest, StepInThePlayersOwnColourIsFree) {
    Carry(*p.player, 3);
    Paint(s, 1, p.player->DefPlayerMat);
    BuildForPlayer(s, 1);
    EXPECT_NEAR(p.player->MaxMovZ, s.StepZ(1), 1e-5f);
    EXPECT_EQ(MaterialOf(s, 1), p.player->DefPlayerMat);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 0);  // no log spent, so no pulse
}

TEST_F(StairTest, StepInAnotherRacersColourChangesOwner) {
    EnemyRig e = Racer({3, 0, 0});
    Carry(*p.player, 3);
    Paint(s, 2, e.en->DefPlayerMat);
    e.en->MaxMovZ = s.StepZ(2);
    BuildForPlayer(s, 2);
    EXPECT_EQ(MaterialOf(s, 2), p.player->DefPlayerMat);
    EXPECT_NEAR(p.player->MaxMovZ, s.StepZ(2), 1e-5f);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 1);
    EXPECT_NEAR(e.en->MaxMovZ, s.StepZ(2), 1e-5f);  // the other racer keeps its limit
}

TEST_F(StairTest, AiRacerBuildsAndClaimsSteps) {
    EnemyRig e = Racer({3, 0, 0});
    Carry(*e.en, 3);
    BuildForEnemy(s, *e.en, 0);
    EXPECT_TRUE(s.steps[0]->activeSelf());
    EXPECT_EQ(MaterialOf(s, 0), e.en->DefPlayerMat);
    EXPECT_NEAR(e.en->MaxMovZ, s.StepZ(0), 1e-5f);
    EXPECT_EQ(e.en->BridgePos.Get(), s.steps[0]);
    Paint(s, 1, e.en->DefPlayerMat);
    BuildForEnemy(s, *e.en, 1);
    EXPECT_NEAR(e.en->MaxMovZ, s.StepZ(1), 1e-5f);
    EXPECT_EQ(e.en->BridgePos.Get(), s.steps[1]);
    Paint(s, 2, p.player->DefPlayerMat);
    BuildForEnemy(s, *e.en, 2);
    EXPECT_EQ(MaterialOf(s, 2), e.en->DefPlayerMat);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 0);  // no pulses for AI racers
}

TEST_F(StairTest, TopStepCompletesThePlayersStairAndRevealsTheNextFloor) {
    std::vector<TreeRig> trees = UpperTrees(2, 2);
    StairRig next = AddUpperStair(2, {0, 3, 30}, true);
    Carry(*p.player, 3);
    BuildForPlayer(s, s.Top());
    EXPECT_EQ(p.player->Floor, 2);
    EXPECT_EQ(s.manager->Flag1->material(), p.player->DefPlayerMat);
    EXPECT_EQ(s.manager->Flag2->material(), p.player->DefPlayerMat);
    EXPECT_TRUE(s.steps[static_cast<size_t>(s.Top())]->activeSelf());
    EXPECT_EQ(MaterialOf(s, s.Top()), p.player->DefPlayerMat);
    EXPECT_TRUE(gen->First2Floor);
    for (auto& t : trees) EXPECT_TRUE(t.root->activeSelf());
    EXPECT_NEAR(p.player->MaxMovZ, next.root->transform().position().z, 1e-5f);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 1);
    // 0.4 s later the player can no longer walk back down behind the top step.
    Step(19);
    EXPECT_NEAR(p.player->MinMovZ, -2, 1e-5f);
    Step(1);
    EXPECT_NEAR(p.player->MinMovZ, s.StepZ(s.Top()), 1e-5f);
}

TEST_F(StairTest, SecondFloorStairLeadsToTheThirdFloor) {
    std::vector<TreeRig> trees = UpperTrees(3, 1);
    StairRig floor3 = AddUpperStair(3, {2, 6, 50}, true);
    p.player->Floor = 2;
    Carry(*p.player, 1);
    BuildForPlayer(s, s.Top());
    EXPECT_EQ(p.player->Floor, 3);
    EXPECT_TRUE(gen->First3rdFloor);
    EXPECT_TRUE(trees[0].root->activeSelf());
    EXPECT_NEAR(p.player->MaxMovZ, floor3.root->transform().position().z, 1e-5f);
}

TEST_F(StairTest, LastFloorStairRaisesThePlayersFloorAndLeavesItsLimits) {
    StairRig last = AddStair({5, 0, 10}, true, "Last");
    Step();
    p.player->MaxMovZ = 10.5f;
    Carry(*p.player, 2);
    BuildForPlayer(last, last.Top());
    EXPECT_EQ(p.player->Floor, 2);  // raised on the last floor too
    EXPECT_NEAR(p.player->MaxMovZ, 10.5f, 1e-5f);
    Step(30);
    EXPECT_NEAR(p.player->MinMovZ, -2, 1e-5f);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 1);
    EXPECT_FALSE(gen->First2Floor);
}

TEST_F(StairTest, TopStepCompletesAnAiRacersStair) {
    std::vector<TreeRig> trees = UpperTrees(2, 1);
    EnemyRig e = Racer({3, 0, 0});
    Carry(*e.en, 2);
    BuildForEnemy(s, *e.en, s.Top());
    EXPECT_EQ(e.en->Floor, 2);
    EXPECT_TRUE(gen->First2Floor);
    EXPECT_TRUE(trees[0].root->activeSelf());
    EXPECT_EQ(s.manager->Flag1->material(), e.en->DefPlayerMat);
    Step(19);
    EXPECT_NEAR(e.en->MinMovZ, -2, 1e-5f);
    Step(1);
    EXPECT_NEAR(e.en->MinMovZ, s.StepZ(s.Top()), 1e-5f);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 0);
}

TEST_F(StairTest, AiRacerCompletingALastFloorStairKeepsItsFloor) {
    StairRig last = AddStair({5, 0, 10}, true, "Last");
    EnemyRig e = Racer({3, 0, 0});
    Step();
    Carry(*e.en, 2);
    BuildForEnemy(last, *e.en, last.Top());
    EXPECT_EQ(e.en->Floor, 1);
    EXPECT_EQ(last.manager->Flag1->material(), e.en->DefPlayerMat);
    Step(30);
    EXPECT_NEAR(e.en->MinMovZ, -2, 1e-5f);
}

// Completion goes by the step, not by how many logs the stair took: a racer whose first log on a stair
// builds its top step completes it.
TEST_F(StairTest, FirstLogOnAStairCompletesItWhenItBuildsTheTopStep) {
    StairRig other = AddStair({5, 0, 10}, false, "Other");
    Step();
    Carry(*p.player, 1);
    BuildForPlayer(other, other.Top());
    EXPECT_EQ(p.player->Floor, 2);
    EXPECT_EQ(p.player->CollectedAm, -1);
    EXPECT_TRUE(other.steps[static_cast<size_t>(other.Top())]->activeSelf());
    for (int k = 0; k < other.Top(); ++k) EXPECT_FALSE(other.steps[static_cast<size_t>(k)]->activeSelf());
    EXPECT_EQ(other.manager->Flag1->material(), p.player->DefPlayerMat);
}

TEST_F(StairTest, TopStepAlwaysCompletesWhateverItsColour) {
    EnemyRig e = Racer({3, 0, 0});
    Paint(s, s.Top(), p.player->DefPlayerMat);
    Carry(*e.en, 1);
    BuildForEnemy(s, *e.en, s.Top());
    EXPECT_EQ(e.en->Floor, 2);
    EXPECT_EQ(MaterialOf(s, s.Top()), e.en->DefPlayerMat);
}

// A racer completes a stair once. Entering its top step again (it walked back below it before its
// MinMovZ rose) neither raises its floor again nor reads the next floor's stair list.
TEST_F(StairTest, PlayerEnteringACompletedTopStepAgainDoesNotCompleteItAgain) {
    // A two-floor course: BridgeFloor3 is empty, so a second completion would look for a floor-3 stair.
    StairRig next = AddUpperStair(2, {0, 3, 30}, true);
    Carry(*p.player, 5);
    BuildForPlayer(s, s.Top());
    ASSERT_EQ(p.player->Floor, 2);
    const float limit = p.player->MaxMovZ;
    BuildForPlayer(s, s.Top());
    BuildForPlayer(s, s.Top());
    EXPECT_EQ(p.player->Floor, 2);
    EXPECT_NEAR(p.player->MaxMovZ, limit, 1e-5f);
    EXPECT_EQ(Pulses(platform::HapticPattern::Selection), 1);
    Step(25);
    EXPECT_NEAR(p.player->MinMovZ, s.StepZ(s.Top()), 1e-5f);
    (void)next;
}

TEST_F(StairTest, AiRacerEnteringACompletedTopStepAgainDoesNotCompleteItAgain) {
    UpperTrees(2, 1);
    UpperTrees(3, 1);
    EnemyRig e = Racer({3, 0, 0});
    Carry(*e.en, 5);
    BuildForEnemy(s, *e.en, s.Top());
    BuildForEnemy(s, *e.en, s.Top());
    EXPECT_EQ(e.en->Floor, 2);
    EXPECT_FALSE(gen->First3rdFloor);
}

TEST_F(StairTest, EveryRacerCompletesAStairOnceForItself) {
    EnemyRig a = Racer({3, 0, 0}, "A");
    EnemyRig b = Racer({5, 0, 0}, "B");
    AddUpperStair(2, {0, 3, 30}, true);
    Carry(*a.en, 2);
    Carry(*b.en, 2);
    Carry(*p.player, 2);
    BuildForEnemy(s, *a.en, s.Top());
    BuildForPlayer(s, s.Top());
    BuildForEnemy(s, *b.en, s.Top());
    EXPECT_EQ(a.en->Floor, 2);
    EXPECT_EQ(b.en->Floor, 2);
    EXPECT_EQ(p.player->Floor, 2);
    EXPECT_EQ(MaterialOf(s, s.Top()), b.en->DefPlayerMat);
}

// The 0.4 s limits go to the racer that completed the stair, at its top step, whoever touches the
// stair in the meantime.
TEST_F(StairTest, AiRacersLimitGoesToItEvenIfAnotherRacerTouchesTheStairMeanwhile) {
    EnemyRig a = Racer({3, 0, 0}, "A");
    EnemyRig b = Racer({0, 0, 9.9f}, "B");  // at the foot, in step 0's trigger
    Step(2);
    Carry(*a.en, 1);
    Carry(*b.en, 3);
    BuildForEnemy(s, *a.en, s.Top());
    Step(5);
    WalkZ(*b.root, 10.45f);  // enters step 1 from below within the 0.4 s
    ASSERT_EQ(s.manager->Enemy.Get(), b.en);
    ASSERT_EQ(s.manager->StairNumNew, 1);
    Step(20);
    EXPECT_NEAR(a.en->MinMovZ, s.StepZ(s.Top()), 1e-5f);
    EXPECT_NEAR(b.en->MinMovZ, -2, 1e-5f);
}

TEST_F(StairTest, PlayersLimitIsItsTopStepEvenIfAnAiRacerTouchesTheStairMeanwhile) {
    EnemyRig b = Racer({0, 0, 9.9f}, "B");
    AddUpperStair(2, {0, 3, 30}, true);
    Step(2);
    Carry(*p.player, 1);
    Carry(*b.en, 3);
    BuildForPlayer(s, s.Top());
    Step(5);
    WalkZ(*b.root, 10.45f);
    ASSERT_EQ(s.manager->StairNumNew, 1);
    Step(20);
    EXPECT_NEAR(p.player->MinMovZ, s.StepZ(s.Top()), 1e-5f);
    EXPECT_NEAR(b.en->MinMovZ, -2, 1e-5f);
}

// The step trigger.
TEST_F(StairTest, PlayerWithLogsEnteringAStepAheadSelectsThatStep) {
    Carry(*p.player, 2);
    s.manager->StairNumNew = 77;
    WalkZ(*p.root, 9.9f);  // into step 0 from below
    EXPECT_EQ(s.manager->StairNumNew, 0);
    WalkZ(*p.root, 10.4f);
    EXPECT_EQ(s.manager->StairNumNew, 1);
}

TEST_F(StairTest, PlayerWithoutLogsEnteringAStepAheadGetsNothing) {
    p.player->CollectedAm = -1;
    s.manager->StairNumNew = 77;
    const float limit = p.player->MaxMovZ;
    WalkZ(*p.root, 9.9f);
    EXPECT_EQ(s.manager->StairNumNew, 77);
    EXPECT_NEAR(p.player->MaxMovZ, limit, 1e-5f);
}

TEST_F(StairTest, PlayerEnteringStepZeroFromLevelOrAboveGetsTheStairsZeroLimit) {
    StairRig built = AddStair({3, 0, 10}, false, "Built", 3);
    Step();
    p.player->CollectedAm = -1;          // the rule does not look at the logs
    Teleport(*p.root, built.OnStep(2));  // on the stair, past step 0's trigger
    Step(3);
    built.manager->StairNumNew = 77;
    p.player->MaxMovZ = 20;
    WalkZ(*p.root, built.StepZ(0) + 0.4f);  // back down into step 0's trigger
    EXPECT_NEAR(p.player->MaxMovZ, built.root->transform().position().z + 0.1f, 1e-5f);
    EXPECT_EQ(built.manager->StairNumNew, 77);
}

TEST_F(StairTest, PlayerEnteringAHigherStepFromAboveGetsNothing) {
    StairRig built = AddStair({3, 0, 10}, false, "Built", 6);
    auto& entries = built.triggers[3]->AddComponent<EnterCounter>();
    Step();
    p.player->CollectedAm = 2;
    Teleport(*p.root, built.OnStep(5));
    Step(3);
    built.manager->StairNumNew = 77;
    p.player->MaxMovZ = 20;
    const int entriesBefore = entries.CountOf(p.contact->name);
    WalkZ(*p.root, built.StepZ(3));  // down into step 3 from above
    ASSERT_GT(entries.CountOf(p.contact->name), entriesBefore);
    EXPECT_NEAR(p.player->MaxMovZ, 20, 1e-5f);
    EXPECT_EQ(built.manager->StairNumNew, 77);
}

TEST_F(StairTest, AiRacerEnteringAStepAheadBecomesTheStairsRacer) {
    EnemyRig e = Racer({2, 0, 8});
    StairRig mine = AddStair({2, 0, 10}, false, "Mine");
    Step();
    Carry(*e.en, 2);
    WalkZ(*e.root, 9.9f);
    EXPECT_EQ(mine.manager->Enemy.Get(), e.en);
    EXPECT_EQ(mine.manager->StairNumNew, 0);
}

TEST_F(StairTest, AiRacerWithoutLogsEnteringAStepAheadIsAlsoRecorded) {
    EnemyRig e = Racer({2, 0, 8});
    StairRig mine = AddStair({2, 0, 10}, false, "Mine");
    Step();
    e.en->CollectedAm = -1;
    WalkZ(*e.root, 9.9f);
    EXPECT_EQ(mine.manager->Enemy.Get(), e.en);
    EXPECT_EQ(mine.manager->StairNumNew, 0);
}

TEST_F(StairTest, AiRacerEnteringAStepFromAboveGetsNothing) {
    EnemyRig e = Racer({2, 0, 13});
    StairRig mine = AddStair({2, 0, 10}, false, "Mine");
    Step();
    mine.manager->StairNumNew = 77;
    WalkZ(*e.root, 11.0f);
    EXPECT_EQ(mine.manager->Enemy.Get(), nullptr);
    EXPECT_EQ(mine.manager->StairNumNew, 77);
}

TEST_F(StairTest, OtherVolumesDoNothingOnASteps) {
    GameObject& mover = AddMover("Mover", "Player", {0, 0, 8});
    s.manager->StairNumNew = 77;
    mover.transform().SetPosition({0, 0, 10.4f});
    Step(2);
    EXPECT_EQ(s.manager->StairNumNew, 77);
    EXPECT_EQ(s.manager->Enemy.Get(), nullptr);
}

TEST_F(StairTest, SetZeroPutsThePlayersLimitJustPastTheStairsObject) {
    p.player->MaxMovZ = 30;
    s.manager->SetZero();
    EXPECT_NEAR(p.player->MaxMovZ, 10.1f, 1e-5f);
}

TEST_F(StairTest, BridgePlayerSelectsTheStepOnlyWithLogs) {
    p.player->CollectedAm = -1;
    s.manager->StairNumNew = 77;
    s.manager->BridgePlayer(2);
    EXPECT_EQ(s.manager->StairNumNew, 77);
    p.player->CollectedAm = 0;
    s.manager->BridgePlayer(2);
    EXPECT_EQ(s.manager->StairNumNew, 2);
}

TEST_F(StairTest, BridgeEnemyRecordsTheRacerAndTheStep) {
    EnemyRig e = Racer({3, 0, 0});
    e.en->CollectedAm = -1;
    s.manager->BridgeEnemy(*e.en, 2);
    EXPECT_EQ(s.manager->Enemy.Get(), e.en);
    EXPECT_EQ(s.manager->StairNumNew, 2);
}

}  // namespace
}  // namespace coursetest
