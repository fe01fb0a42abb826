#include "AiFixture.h"
#include "common/CaseName.h"

#include <algorithm>

namespace ai_test {
namespace {

class EnemyLogsTest : public AiTest {};

TEST_F(EnemyLogsTest, GainsUpToTwentyOneLogsAndSpendsThemOneByOne) {
    Enemy& en = Released({0, 0, 0});
    for (int i = 0; i < 23; ++i) en.AddTreeLog();
    EXPECT_EQ(en.CollectedAm, 20);
    for (int i = 0; i < 22; ++i) EXPECT_EQ(en.TreeLogs[i]->activeSelf(), i <= 20) << "slot " << i;
    EXPECT_EQ(en.stats.logsCollected, 23);

    en.LogFnct();
    en.LogFnct();
    EXPECT_EQ(en.CollectedAm, 18);
    EXPECT_FALSE(en.TreeLogs[20]->activeSelf());
    EXPECT_FALSE(en.TreeLogs[19]->activeSelf());
    EXPECT_TRUE(en.TreeLogs[18]->activeSelf());
    EXPECT_EQ(en.stats.logsSpent, 2);
}

TEST_F(EnemyLogsTest, ChopsATreeByWalkingIntoItAndCarriesItsLogs) {
    TreeSC& tree = ChoppableTree({0, 0, 3});
    Enemy& en = Released({0, 0, 0});
    EXPECT_EQ(en.TargetPosition, tree.treeH->transform().position());
    ASSERT_TRUE(RunUntil(2, [&] { return !en.canMove; }));
    EXPECT_EQ(en.CurrentTree.Get(), &tree);
    EXPECT_TRUE(gen->AvalTrees.empty());
    Frames(1);
    EXPECT_EQ(en.anim->GetCurrentStateName(), "chop");
    const Vec3 chopAt = en.transform().position();

    // Its three logs fly onto its back while it stands; then it walks on.
    ASSERT_TRUE(RunUntil(1.2f, [&] { return en.canMove; }));
    EXPECT_NEAR(Flat(en.transform().position(), chopAt), 0, 1e-4f);
    Run(0.5f);
    EXPECT_EQ(en.CollectedAm, 2);
    EXPECT_EQ(en.stats.treesChopped, 1);
    EXPECT_EQ(en.stats.logsCollected, 3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(en.TreeLogs[i]->activeSelf(), i < 3);
}

struct BuildCase {
    const char* name;
    int carried;
    bool builds;
};
using testcases::PrintTo;

class ChopDecisionTest : public EnemyLogsTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(ChopDecisionTest, GoesToBuildWhenItAlreadyCarriesEnough) {
    const BuildCase& c = GetParam();
    StairParts stair = Stair({0, 0, 12});
    for (int seed = 1; seed <= 8; ++seed) {
        platform::Random::InitState(seed);
        const float x = 2.5f * static_cast<float>(seed) - 10;
        TreeSC& tree = ChoppableTree({x, 0, 3});
        Enemy& en = Released({x, 0, 0}, "Chopper" + std::to_string(seed));
        en.Bridge = stair.holder;
        Carry(en, c.carried);
        en.TargetPosition = tree.treeH->transform().position();
        ASSERT_TRUE(RunUntil(2, [&] { return !en.canMove; })) << "seed " << seed;
        EXPECT_EQ(en.BuildABridge, c.builds) << "seed " << seed;
        EXPECT_EQ(en.BridgePos, c.builds ? stair.holder->StairStartPos : Ref<GameObject>());
        // Done: the chopper and its tree leave the course, so that it does not run into the next chopper.
        en.gameObject().SetActive(false);
        tree.treeH->gameObject().SetActive(false);
    }
}

// With the usual bound of 8 the threshold r lies in 2..7: it builds when it carries more than r + 1 logs.
INSTANTIATE_TEST_SUITE_P(Carried, ChopDecisionTest,
                         testing::Values(BuildCase{"Three", 3, false}, BuildCase{"Nine", 9, true}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(EnemyLogsTest, BuildsItsWholeStairThenTakesAStairOfTheNextFloor) {
    StairParts stair = Stair({0, 0, 10});
    const int steps = static_cast<int>(stair.manager->StairsN.size());
    // Floor 2 begins behind the top step, where the stair's next floor begins, as high as its top.
    const Vec3 top = stair.holder->NextFlorPos->transform().position();
    Ground({0, top.y, top.z + 9.15f}, {20, 18.3f});
    StairParts up1 = Stair({-3, top.y, top.z + 8.15f});
    StairParts up2 = Stair({3, top.y, top.z + 8.15f});
    gen->BridgeFloor2 = {up1.holder, up2.holder};
    TreeHolder& floor2Tree = Tree({0, top.y, top.z + 4.15f}, 2);
    floor2Tree.gameObject().SetActive(false);  // upper floors are hidden until a racer gets there

    Enemy& en = Released({0, 0, 7}, "Builder");
    Carry(en, steps + 2);
    en.Bridge = stair.holder;
    en.MaxMovZ = 10;
    en.GoToBridge();
    ASSERT_TRUE(RunUntil(10, [&] { return en.Floor == 2; }));
    for (auto& step : stair.manager->StairsN) {
        EXPECT_TRUE(step->gameObject().activeSelf());
        EXPECT_EQ(step->material(), en.DefPlayerMat);
    }
    EXPECT_EQ(en.CollectedAm, 1);
    EXPECT_EQ(en.stats.logsSpent, steps);
    EXPECT_TRUE(floor2Tree.gameObject().activeSelf());
    EXPECT_FALSE(en.BuildABridge);
    EXPECT_TRUE(en.canMove);
    EXPECT_EQ(en.TargetPosition, stair.holder->StairEndPos->transform().position());
    ASSERT_TRUE(en.Bridge == up1.holder || en.Bridge == up2.holder);
    EXPECT_FLOAT_EQ(en.MaxMovZ, up1.holder->transform().position().z);

    // Off the stair at its top end, and to a tree of the new floor.
    ASSERT_TRUE(RunUntil(2, [&] { return !en.IsOnBridge; }));
    ASSERT_TRUE(RunUntil(1.2f, [&] { return en.TargetPosition == floor2Tree.transform().position(); }));
    Run(1.5f);
    EXPECT_NEAR(en.transform().position().y, top.y, 0.02f);
    EXPECT_LT(Flat(en.transform().position(), floor2Tree.transform().position()), 0.1f);
    EXPECT_FLOAT_EQ(en.MinMovZ, stair.manager->StairsN.back()->transform().position().z);
}

TEST_F(EnemyLogsTest, RunningOutOnItsStairSendsItBackToTheTrees) {
    Tree({-4, 0, 3});
    StairParts stair = Stair({0, 0, 10});
    Enemy& en = Released({0, 0, 7}, "Builder");
    Carry(en, 2);
    en.Bridge = stair.holder;
    en.MaxMovZ = 10;
    en.GoToBridge();
    // Two steps built, the third finds it empty-handed: back to the foot and on to the trees.
    ASSERT_TRUE(RunUntil(6, [&] { return !en.BuildABridge; }));
    EXPECT_TRUE(stair.manager->StairsN[1]->gameObject().activeSelf());
    EXPECT_FALSE(stair.manager->StairsN[2]->gameObject().activeSelf());
    EXPECT_FALSE(en.IsOnBridge);
    EXPECT_EQ(en.Floor, 1);
    ASSERT_TRUE(RunUntil(1.2f, [&] { return en.TargetPosition == Vec3(-4, 0, 3); }));
}

}  // namespace
}  // namespace ai_test
