#include "AiFixture.h"

#include "platform/haptics/Haptics.h"

namespace ai_test {
namespace {

class EnemyKnockDownTest : public AiTest {};

class StandUpTest : public EnemyKnockDownTest, public testing::WithParamInterface<int> {};

TEST_P(StandUpTest, StandsUpTwoPointTwoToFourPointTwoSecondsAfterTheFall) {
    platform::Random::InitState(GetParam());
    Enemy& en = Walking("Poorer", {0, 0, 0}, {0, 0, 10}, 1);
    Walking("Richer", {0, 0, 3}, {0, 0, -10}, 3);
    ASSERT_TRUE(RunUntil(1, [&] { return en.AlreadyDown; }));
    const double fell = Now();
    const Vec3 where = en.transform().position();
    Run(0.2f);
    EXPECT_EQ(en.anim->GetCurrentStateName(), "hit");
    // The drop set has been let go where it lies.
    EXPECT_EQ(en.DropAbleHolder->transform().parent(), nullptr);

    // It does not move while it lies on the down layer; back on its own layer 0.1 s before it stands, it may
    // be pushed clear of a racer standing where it lies.
    ASSERT_TRUE(RunUntil(5, [&] { return en.gameObject().layer == kLayerAiPlayer; }));
    EXPECT_NEAR(Flat(en.transform().position(), where), 0, 1e-4f);
    ASSERT_TRUE(RunUntil(1, [&] { return !en.AlreadyDown; }));
    const double down = Now() - fell;
    EXPECT_GE(down, 2.2 - 1e-6);
    EXPECT_LE(down, 4.2 + 2 * kStep);
    EXPECT_TRUE(en.canMove);
    EXPECT_TRUE(en.EnCollider->enabled());
    EXPECT_EQ(en.gameObject().layer, kLayerAiPlayer);
    Run(0.5f);
    EXPECT_GT(Flat(en.transform().position(), where), 0.3f);  // off again, to the log it dropped
}

INSTANTIATE_TEST_SUITE_P(Seeds, StandUpTest, testing::Values(1, 2, 3, 4, 5, 6));

// Two racers without logs knock each other down together and stand up at different times where they lie.
// Standing up where another racer stands is not running into it: neither falls again.
TEST_F(EnemyKnockDownTest, RacersStandingUpTogetherDoNotKnockEachOtherDownAgain) {
    for (int seed : {1, 2, 3, 4}) {
        platform::Random::InitState(seed);
        const float x = 4.0f * static_cast<float>(seed);
        // Both head for the same point; with no trees there they stay there.
        Enemy& a = Walking("A", {x - 1, 0, 5}, {x, 0, 5}, 0);
        Enemy& b = Walking("B", {x + 1, 0, 5}, {x, 0, 5}, 0);
        ASSERT_TRUE(RunUntil(1, [&] { return a.AlreadyDown && b.AlreadyDown; })) << "seed " << seed;
        Run(20);
        EXPECT_EQ(a.stats.knockdowns, 1) << "seed " << seed;
        EXPECT_EQ(b.stats.knockdowns, 1) << "seed " << seed;
        EXPECT_FALSE(a.AlreadyDown);
        EXPECT_FALSE(b.AlreadyDown);
        // Their bodies keep them apart once both stand.
        EXPECT_GT(Flat(a.transform().position(), b.transform().position()), 0.45f);
        a.StopMoving();
        b.StopMoving();
        a.gameObject().SetActive(false);
        b.gameObject().SetActive(false);
    }
}

// The same holds for the player, who stands up less than a second after its fall.
TEST_F(EnemyKnockDownTest, ThePlayerStandingUpWhereTheRacerStandsIsNotKnockedDownAgain) {
    Player& pl = ThePlayer({0, 0, 2});
    Carry(pl, 0);
    Enemy& en = Walking("A", {0, 0, 0}, {0, 0, 2}, 2);  // stops where the player stands
    ASSERT_TRUE(RunUntil(1, [&] { return !pl.PlayerCollider->enabled(); }));
    ASSERT_TRUE(RunUntil(1.5f, [&] { return pl.PlayerCollider->enabled(); }));
    EXPECT_LT(Flat(en.transform().position(), pl.transform().position()), 0.6f);
    Run(3);
    EXPECT_TRUE(pl.PlayerCollider->enabled());
    EXPECT_TRUE(pl.canMove);
    EXPECT_EQ(en.CollectedAm, 1);
    EXPECT_FALSE(en.AlreadyDown);
}

// A knock-down of the player's racer is felt: hard when it falls, lightly when it fells the other racer.
TEST_F(EnemyKnockDownTest, AKnockDownOfThePlayersRacerIsFeltGivenOrTaken) {
    struct Case {
        int playerLogs, racerLogs;
        platform::HapticPattern felt, notFelt;
    };
    for (Case c : {Case{0, 2, platform::HapticPattern::RigidImpact, platform::HapticPattern::SoftImpact},
                   Case{3, 1, platform::HapticPattern::SoftImpact, platform::HapticPattern::RigidImpact}}) {
        SCOPED_TRACE(c.playerLogs);
        const float x = 6.0f * static_cast<float>(c.playerLogs);
        Player& pl = ThePlayer({x, 0, 2});
        Carry(pl, c.playerLogs);
        Enemy& en = Walking("A", {x, 0, 0}, {x, 0, 2}, c.racerLogs);
        platform::Haptics::ClearRecorded();
        ASSERT_TRUE(RunUntil(1, [&] { return !pl.PlayerCollider->enabled() || en.AlreadyDown; }));
        EXPECT_EQ(platform::Haptics::RecordedCount(c.felt), 1);
        EXPECT_EQ(platform::Haptics::RecordedCount(c.notFelt), 0);
        Run(5);
        en.gameObject().SetActive(false);
        pl.gameObject().SetActive(false);
    }
}

TEST_F(EnemyKnockDownTest, AStandingRacerStillFellsOneThatRunsIntoItAfterward) {
    Enemy& a = Walking("A", {-1, 0, 5}, {0, 0, 5}, 0);
    Enemy& b = Walking("B", {1, 0, 5}, {0, 0, 5}, 0);
    ASSERT_TRUE(RunUntil(1, [&] { return a.AlreadyDown && b.AlreadyDown; }));
    ASSERT_TRUE(RunUntil(6, [&] { return !a.AlreadyDown && !b.AlreadyDown; }));
    // A racer walking in afterwards is a real contact again.
    Enemy& c = Walking("C", {0, 0, 9}, {0, 0, 5}, 0);
    c.BuildABridge = true;  // on its way, it does not flee
    auto& spot = scene->CreateObject("Spot");
    spot.transform().SetPosition({0, 0, 5});
    c.BridgePos = spot;
    ASSERT_TRUE(RunUntil(3, [&] { return c.AlreadyDown; }));
    EXPECT_EQ(c.stats.knockdowns, 1);
}

TEST_F(EnemyKnockDownTest, TwoKnockDownsInQuickSuccessionBothStandTheRacerUp) {
    Enemy& en = Walking("A", {0, 0, 0}, {0, 0, 10}, 3);
    en.DropAllLogs();
    Run(1);
    en.DropAllLogs();
    EXPECT_EQ(en.stats.knockdowns, 1);  // it was still down
    ASSERT_TRUE(RunUntil(5, [&] { return !en.AlreadyDown; }));
    EXPECT_TRUE(en.EnCollider->enabled());
    EXPECT_EQ(PiecesShown(en), 3);
}

struct RepeatCase {
    const char* name;
    float gap;  // seconds between the first and the second knock-down
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class RepeatedKnockDownTest : public EnemyKnockDownTest, public testing::WithParamInterface<RepeatCase> {};

// Every knock-down keeps the racer down for at least 2.2 s, however soon after an earlier one it comes: the
// earlier stand-up must not end the later knock-down. Once up, a third knock-down is a fresh one as well.
TEST_P(RepeatedKnockDownTest, AStandUpEndsNoSoonerThanTheStatedTimeAfterTheLatestKnockDown) {
    for (int seed = 1; seed <= 6; ++seed) {
        platform::Random::InitState(seed);
        Enemy& en = Walking("A", {4.0f * static_cast<float>(seed), 0, 0}, {0, 0, 10}, 3);
        en.DropAllLogs();
        Run(GetParam().gap);
        en.DropAllLogs();  // with a gap of 0: two knock-downs in one step
        double latest = Now();
        ASSERT_TRUE(RunUntil(5, [&] { return !en.AlreadyDown; })) << "seed " << seed;
        EXPECT_GE(Now() - latest, 2.2 - 1e-6) << "seed " << seed;
        en.DropAllLogs();
        latest = Now();
        ASSERT_TRUE(RunUntil(5, [&] { return !en.AlreadyDown; })) << "seed " << seed;
        EXPECT_GE(Now() - latest, 2.2 - 1e-6) << "seed " << seed;
        Run(5);  // no earlier stand-up left to run
        EXPECT_FALSE(en.AlreadyDown);
        EXPECT_EQ(en.gameObject().layer, kLayerAiPlayer);
        en.gameObject().SetActive(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, RepeatedKnockDownTest,
                         testing::Values(RepeatCase{"SameStep", 0}, RepeatCase{"WhileLyingDown", 1.0f},
                                         RepeatCase{"JustBeforeStandingUp", 2.15f}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace ai_test
