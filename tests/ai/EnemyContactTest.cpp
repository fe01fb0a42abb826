/*
 * Checks what a racer does on touching another racer, the player, a stair's foot or a stair's top
 * end, by stepping a small scene and reading the racers' state afterwards. The meeting tests give
 * each side a log count and a walking direction that brings them together, then look at who fell.
 * The stair tests put a racer into or near bridge mode and look at the mode, the bridge position
 * and the target it comes away with. Waits end at the first frame that shows the expected change
 * and fail if the time limit passes without it, except where no fall is the expected result.
 */
#include "AiFixture.h"
#include "common/CaseName.h"

namespace ai_test {
namespace {

class EnemyContactTest : public AiTest {
protected:
    // `CollectedAm` is the number of carried logs minus one, so -1 means empty hands. A racer
    // without logs has that value while standing too, which is why the flag, the collider and the
    // layer are checked with it.
    static bool IsDown(const Enemy& en) {
        return en.AlreadyDown && en.CollectedAm == -1 && !en.EnCollider->enabled() &&
               en.gameObject().layer == kLayerInvisible;
    }
    // `logs` is the plain count: a racer still holding 3 logs must show `CollectedAm` 2.
    static bool IsUp(const Enemy& en, int logs) {
        return !en.AlreadyDown && en.CollectedAm == logs - 1 && en.EnCollider->enabled() &&
               en.gameObject().layer == kLayerAiPlayer;
    }
};

struct RacersCase {
    const char* name;
    int a, b;  // logs carried
    bool aOnBridge, bOnBridge;
    bool bMadeFirst;  // decides whose rule runs first
    int expectDown;   // 0: nobody, 1: a, 2: b, 3: both
};
using testcases::PrintTo;

class RacersMeetTest : public EnemyContactTest, public testing::WithParamInterface<RacersCase> {};

// Why equal counts end differently with and without logs: at 2 each, the first racer falls to -1
// while the second still has 1, so the second stays up. At 0 each, the fallen one is at -1 and so
// is the second, which is still a tie, so it falls as well.
TEST_P(RacersMeetTest, TheOneWithFewerLogsFalls) {
    const RacersCase& c = GetParam();
    Frames(1);
    // No tree stands: fleeing changes no target, so they walk into each other.
    Enemy* a = nullptr;
    Enemy* b = nullptr;
    // Creation order is the variable here, so B is made either before or after A with the same
    // values. They start 3 units apart and each target lies beyond the other racer.
    if (c.bMadeFirst) b = &Walking("B", {0, 0, 3}, {0, 0, -10}, c.b);
    a = &Walking("A", {0, 0, 0}, {0, 0, 10}, c.a);
    if (!c.bMadeFirst) b = &Walking("B", {0, 0, 3}, {0, 0, -10}, c.b);
    // Set by hand, as this scene has no stair; the flag alone must change the outcome.
    a->IsOnBridge = c.aOnBridge;
    b->IsOnBridge = c.bOnBridge;

    // They walk into each other within half a second.
    const bool met = RunUntil(0.8f, [&] { return a->AlreadyDown || b->AlreadyDown; });
    Frames(1);
    // With both on their stairs nobody may fall, so that case runs through all 40 frames of the
    // 0.8 seconds.
    EXPECT_EQ(met, c.expectDown != 0);
    const bool aFalls = c.expectDown == 1 || c.expectDown == 3;
    const bool bFalls = c.expectDown == 2 || c.expectDown == 3;
    EXPECT_TRUE(aFalls ? IsDown(*a) : IsUp(*a, c.a));
    EXPECT_TRUE(bFalls ? IsDown(*b) : IsUp(*b, c.b));
    // A fall shows at most 20 loose pieces: 21 carried logs still give 20, and a racer that stays
    // up shows none.
    EXPECT_EQ(PiecesShown(*a), aFalls ? std::min(c.a, 20) : 0);
    EXPECT_EQ(PiecesShown(*b), bFalls ? std::min(c.b, 20) : 0);
    for (const Enemy* en : {a, b}) {
        // The count must stay at 1 even when a second rule hits a racer that is already down, as
        // in the `Equal` case.
        EXPECT_EQ(en->stats.knockdowns, en->AlreadyDown ? 1 : 0);
        if (en->AlreadyDown) {
            for (auto& slot : en->TreeLogs) EXPECT_FALSE(slot->activeSelf());
        }
    }
}

// On equal counts the racer whose rule runs first (the one made first) knocks itself down; the other's rule
// then finds it with fewer logs and knocks it down again.
INSTANTIATE_TEST_SUITE_P(
    Counts, RacersMeetTest,
    testing::Values(RacersCase{"AMore", 3, 1, false, false, false, 2},
                    RacersCase{"BMore", 1, 3, false, false, false, 1},
                    RacersCase{"BMoreMadeFirst", 1, 3, false, false, true, 1},
                    RacersCase{"Equal", 2, 2, false, false, false, 1},
                    RacersCase{"EqualBMadeFirst", 2, 2, false, false, true, 2},
                    RacersCase{"NoLogs", 0, 0, false, false, false, 3},
                    RacersCase{"TwentyOneLogsSpillTwenty", 21, 21, false, false, false, 1},
                    RacersCase{"FewerOnItsStairStillFalls", 1, 3, true, false, false, 1},
                    RacersCase{"MoreOnItsStair", 3, 1, true, false, false, 2},
                    RacersCase{"EqualOnItsStairFellsTheOther", 2, 2, true, false, false, 2},
                    RacersCase{"BothOnTheirStairs", 1, 3, true, true, false, 0}),
    [](const auto& testInfo) { return testInfo.param.name; });

struct PlayerCase {
    const char* name;
    int racer, player;
    bool playerFalls;
};
using testcases::PrintTo;

class MeetsPlayerTest : public EnemyContactTest, public testing::WithParamInterface<PlayerCase> {};

// Unlike two racers, a tie here has one loser, the racer, even when neither side carries a log.
TEST_P(MeetsPlayerTest, ThePlayerFallsOnlyWithStrictlyFewerLogs) {
    const PlayerCase& c = GetParam();
    Player& pl = ThePlayer({0, 0, 2});
    Carry(pl, c.player);
    Frames(1);
    Enemy& en = Walking("A", {0, 0, 0}, {0, 0, 10}, c.racer);
    // The player's fall is seen through its count dropping to -1. With no logs it starts at -1, so
    // that case can end through the racer's fall alone.
    ASSERT_TRUE(RunUntil(0.8f, [&] { return en.AlreadyDown || pl.CollectedAm != c.player - 1; }));
    Frames(1);
    if (c.playerFalls) {
        EXPECT_TRUE(IsUp(en, c.racer));
        EXPECT_EQ(pl.CollectedAm, -1);
        EXPECT_FALSE(pl.PlayerCollider->enabled());
    } else {
        EXPECT_TRUE(IsDown(en));
        EXPECT_EQ(pl.CollectedAm, c.player - 1);
        EXPECT_TRUE(pl.PlayerCollider->enabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, MeetsPlayerTest,
                         testing::Values(PlayerCase{"PlayerFewer", 2, 1, true},
                                         PlayerCase{"Equal", 2, 2, false},
                                         PlayerCase{"PlayerMore", 1, 3, false},
                                         PlayerCase{"NoLogsEither", 0, 0, false}),
                         [](const auto& testInfo) { return testInfo.param.name; });

TEST_F(EnemyContactTest, AFallenRacerNeitherMovesNorReactsUntilItStandsUp) {
    Frames(1);
    Enemy& en = Walking("A", {0, 0, 0}, {0, 0, 10}, 0);  // no loose logs to draw B aside
    en.DropAllLogs();
    const Vec3 where = en.transform().position();
    Enemy& other = Walking("B", {0, 0, 3}, {0, 0, -10}, 0);
    Run(1.5f);  // B walks right through it
    EXPECT_NEAR(Flat(en.transform().position(), where), 0, 1e-4f);
    EXPECT_TRUE(en.AlreadyDown);
    EXPECT_FALSE(other.AlreadyDown);
    // B started at z 3, so a z below -1 proves that it crossed the spot where the fallen racer
    // lies.
    EXPECT_LT(other.transform().position().z, -1.0f);
}

// Provides one tree and one stair, so a racer sent back to the trees has a single possible target,
// (-4, 0, 2).
class EnemyStairFootTest : public EnemyContactTest {
protected:
    void SetUp() override {
        EnemyContactTest::SetUp();
        Tree({-4, 0, 2});
        stair = Stair({0, 0, 5});
    }
    /// In bridge mode, walking to the foot of the stair.
    Enemy& Builder(int logs) {
        Frames(1);
        Enemy& en = Released({0, 0, 1}, "Builder");
        Carry(en, logs);
        // The stair has to be assigned before `GoToBridge`, which takes the walking goal from it.
        // The z limit equals the stair's own z.
        en.Bridge = stair.holder;
        en.MaxMovZ = 5;
        en.GoToBridge();
        return en;
    }
    StairParts stair;
};

TEST_F(EnemyStairFootTest, WithLogsItHeadsUpItsStair) {
    Enemy& en = Builder(3);
    EXPECT_EQ(en.BridgePos, stair.holder->StairStartPos);
    ASSERT_TRUE(RunUntil(2, [&] { return en.IsOnBridge; }));
    EXPECT_TRUE(en.BuildABridge);
    // The goal has moved on from the stair's start position to the stair object itself.
    EXPECT_EQ(en.BridgePos.Get(), &stair.manager->gameObject());
    EXPECT_FALSE(en.inProgress);
}

TEST_F(EnemyStairFootTest, WithoutLogsItGoesBackToTheTrees) {
    Enemy& en = Builder(0);
    // Set beforehand so that the later check shows the foot contact clearing it.
    en.IsOnBridge = true;
    // In bridge mode the racer walks to `BridgePos`, so this value does not steer it; it merely
    // differs from the tree, which makes the new choice visible.
    en.TargetPosition = {0, 0, 1};
    ASSERT_TRUE(RunUntil(2, [&] { return !en.BuildABridge; }));
    EXPECT_FALSE(en.IsOnBridge);
    EXPECT_FALSE(en.inProgress);  // cleared after the sequence it started set it
    // The new target may come some time after bridge mode ends, hence a second wait.
    ASSERT_TRUE(RunUntil(1.2f, [&] { return en.TargetPosition == Vec3(-4, 0, 2); }));
    Run(1.5f);
    EXPECT_LT(en.transform().position().x, -2.0f);
}

TEST_F(EnemyStairFootTest, PassingAnyStairsFootWithLogsPutsItOnItsOwnStair) {
    StairParts other = Stair({3, 0, 3});
    gen->AvalTrees.clear();  // nowhere to flee to
    Frames(1);
    Enemy& en = Released({3, 0, 0}, "Passer");
    Carry(en, 2);
    en.Bridge = stair.holder;
    en.TargetPosition = {3, 0, 2.2f};  // into the other stair's foot, short of its first step
    ASSERT_TRUE(RunUntil(2, [&] { return en.IsOnBridge; }));
    // `GoToBridge` was not called, so the racer is on its stair without being in bridge mode.
    EXPECT_FALSE(en.BuildABridge);
    EXPECT_EQ(en.BridgePos.Get(), &stair.manager->gameObject());
    EXPECT_EQ(other.manager->StairsN[0]->gameObject().activeSelf(), false);

    // Its own contact rules rest: a racer with as many logs, on its way to build, walks into it (from behind,
    // before it reaches the stair's foot itself) and falls by its own rule.
    Run(0.5f);
    Enemy& rival = Walking("Rival", {3, 0, -3}, {3, 0, 8}, 2);
    auto& away = scene->CreateObject("Away");
    away.transform().SetPosition({3, 0, 8});
    rival.BridgePos = away;
    // Bridge mode makes the rival head for `Away`, whose line from z -3 to 8 leads through the
    // waiting racer.
    rival.BuildABridge = true;
    ASSERT_TRUE(RunUntil(2, [&] { return rival.AlreadyDown; }));
    EXPECT_FALSE(en.AlreadyDown);
    // Still 2 logs: the tie cost the rival its footing and left this racer untouched.
    EXPECT_EQ(en.CollectedAm, 1);
}

TEST_F(EnemyStairFootTest, TheTopEndTakesItOffItsStairAndBackToTheTrees) {
    auto& end = scene->CreateObject("EndBridge");
    // A bare volume with this tag stands in for a stair's top end.
    end.tag = Enemy::BridgeEndPos;
    end.transform().SetPosition({3, 0.5f, 3});
    Volume(end, {1.6f, 1, 0.4f}, Vec3(0), true);
    auto& beyond = scene->CreateObject("Beyond");
    beyond.transform().SetPosition({3, 0, 15});
    Frames(1);
    Enemy& en = Released({3, 0, 1}, "Leaving");
    Carry(en, 2);
    en.TargetPosition = {3, 0, 1};
    en.IsOnBridge = true;
    en.BuildABridge = true;
    // The goal lies far behind the volume, so the racer has to walk through it.
    en.BridgePos = beyond;
    ASSERT_TRUE(RunUntil(2, [&] { return !en.IsOnBridge; }));
    EXPECT_FALSE(en.BuildABridge);
    // Here the flag stays set after the contact, whereas turning back at the foot without logs
    // leaves it cleared.
    EXPECT_TRUE(en.inProgress);
    ASSERT_TRUE(RunUntil(1.2f, [&] { return en.TargetPosition == Vec3(-4, 0, 2); }));
}

}  // namespace
}  // namespace ai_test
