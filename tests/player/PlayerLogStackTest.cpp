/*
 * Tests the player's stack of logs: collecting, spending and losing it all in a knock-down.
 * CollectedAm is the index of the top log, not a count, so -1 means empty and 60 means all 61
 * slots are shown. The fixture builds the scene and starts the level first, so each test begins
 * with an empty stack. The knock-down tests then step through game time and check what has changed
 * between one wait and the next.
 */
#include "PlayerFixture.h"

namespace player_test {
namespace {

class PlayerLogStackTest : public PlayerTest {
protected:
    // StartLevel has to come after Build: building leaves CollectedAm at 0, and starting the level
    // sets it to -1.
    void SetUp() override {
        PlayerTest::SetUp();
        Build();
        pl->StartLevel();
        Frame();
    }
};

// After 60 logs the top index is 59 and slot 60 is still hidden; the 61st log shows it. The 62nd
// leaves index and slots alone but still raises the score to 62, pulses and shows a pop-up.
TEST_F(PlayerLogStackTest, SixtyFirstLogFillsTheStackAndLaterOnesStillCount) {
    GiveLogs(60);
    EXPECT_EQ(pl->CollectedAm, 59);
    EXPECT_FALSE(pl->TreeLogs[60]->activeSelf());

    pl->AddTreeLog();
    EXPECT_EQ(pl->CollectedAm, 60);
    EXPECT_TRUE(pl->TreeLogs[60]->activeSelf());
    EXPECT_EQ(ShownSlots(), 61);

    Haptics::ClearRecorded();
    // Read before the call, because an arrival moves pos on to the next pop-up.
    const int popUp = praise->pos;
    pl->AddTreeLog();
    EXPECT_EQ(pl->CollectedAm, 60) << "a full stack does not change";
    EXPECT_EQ(ShownSlots(), 61);
    EXPECT_EQ(pl->Score, 62);
    EXPECT_EQ(Pulses(HapticPattern::RigidImpact), 1);
    EXPECT_TRUE(praise->PositvePts[popUp]->IsTriggerSet("AddPts"));
}

TEST_F(PlayerLogStackTest, EveryArrivalShowsAPopUpAtTheRacer) {
    // Away from the origin, so that a pop-up placed at a fixed spot would fail the distance check.
    racer->GetComponent<CharacterBody>()->Teleport({1, 0, 3});
    Frame();
    pl->AddTreeLog();
    EXPECT_TRUE(praise->PositvePts[0]->IsTriggerSet("AddPts"));
    EXPECT_NEAR(glm::length(praise->PositvePts[0]->transform().position() - RacerAt()), 0, 1e-5);
    EXPECT_EQ(praise->pos, 1);
}

// offsets[i] holds the camera offset after i + 1 logs. In equal steps of 0.02 up and 0.025 back,
// 39 logs give 2.98 and -4.175, and the 40th reaches 3.0 and -4.2, where the offset stays.
TEST_F(PlayerLogStackTest, CameraPullsBackUntilItsLimitsAndSpendingNeverLowersIt) {
    std::vector<Vec3> offsets;
    for (int i = 0; i < 60; ++i) {
        pl->AddTreeLog();
        offsets.push_back(follow->offset);
    }
    // 40 logs take the height from 2.2 past 2.99 and the depth from -3.2 past -4.19.
    EXPECT_LT(offsets[38].y, 2.99f);
    EXPECT_GT(offsets[38].z, -4.19f);
    EXPECT_NEAR(offsets[39].y, 3.0f, 1e-4);
    EXPECT_NEAR(offsets[39].z, -4.2f, 1e-4);
    EXPECT_EQ(offsets[59], offsets[39]);

    for (int i = 0; i < 10; ++i) pl->LogFnct();
    EXPECT_EQ(follow->offset, offsets[59]);
}

// Three logs put the top index at 2. One spend hides slot 2 and leaves 1, two more reach -1, and a
// fourth changes nothing.
TEST_F(PlayerLogStackTest, SpendingHidesTheTopLogAndAnEmptyStackHasNothingToSpend) {
    GiveLogs(3);
    pl->LogFnct();
    EXPECT_EQ(pl->CollectedAm, 1);
    EXPECT_FALSE(pl->TreeLogs[2]->activeSelf());
    EXPECT_TRUE(pl->TreeLogs[1]->activeSelf());
    pl->LogFnct();
    pl->LogFnct();
    EXPECT_EQ(pl->CollectedAm, -1);
    EXPECT_EQ(ShownSlots(), 0);
    pl->LogFnct();
    EXPECT_EQ(pl->CollectedAm, -1);
    EXPECT_EQ(pl->Score, 3) << "spending never takes coins back";
}

// `logs` is what the racer carries and `pieces` is how many spilled logs must show, which is the
// smaller of `logs` and 20.
struct KnockDownCase {
    const char* name;
    int logs;
    int pieces;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in failure
// messages instead of its raw bytes.
void PrintTo(const KnockDownCase& c, std::ostream* os) { *os << c.name; }

class KnockDownTest : public PlayerLogStackTest, public ::testing::WithParamInterface<KnockDownCase> {};

// The waits add up from the knock-down: 0.08, 0.18, 0.82, 0.92 and 1.02 s. They bracket three
// events: the drop set comes loose at 0.1 s, the racer gets up at 0.85 s, and it may move again
// between the last two checks.
TEST_P(KnockDownTest, SpillsAtMostTwentyAndKeepsTheRacerDownForItsTime) {
    const KnockDownCase& c = GetParam();
    GiveLogs(c.logs);
    for (auto& piece : pl->DropableLogs) piece->MoveTo = true;  // left over from an earlier flight
    // Set by hand to a pulled-back value, so the later return to (0, 2.2, -3.2) is visible
    // whatever number of logs the case has.
    follow->offset = {0, 2.9f, -4.1f};
    // The stick stays pushed to the end, so a racer that stands still does so because it is held,
    // not for lack of input.
    stick.SetRaw(0.5f, 0.5f);
    Frame(5);
    VolumeProbe& probe = Probe(RacerAt(), Vec3(6));
    Frame();
    // Proves that the probe sees the racer at all. Once cleared, the next entry can only come from
    // the contact volume being switched on again.
    ASSERT_EQ(probe.PlayerEntries(), 1);
    probe.entered.clear();
    const int scoreBefore = pl->Score;

    pl->DropAllLogs();
    EXPECT_EQ(pl->CollectedAm, -1);
    EXPECT_EQ(ShownSlots(), 0);
    EXPECT_EQ(ShownPieces(), c.pieces);
    for (int i = 0; i < c.pieces; ++i) EXPECT_FALSE(pl->DropableLogs[i]->MoveTo) << "piece " << i;
    EXPECT_EQ(pl->Score, scoreBefore) << "a knock-down earns nothing";
    EXPECT_FALSE(pl->PlayerCollider->enabled());
    EXPECT_EQ(racer->layer, kLayerInvisible);
    EXPECT_FALSE(pl->canMove);
    EXPECT_TRUE(pl->ChopTree);
    EXPECT_EQ(pl->DropAbleHolder->transform().parent(), &racer->transform());
    EXPECT_EQ(pl->DropAbleHolder->transform().localPosition(), Vec3(0));
    // Where the racer fell; the drop set, the lying racer and the later run are all measured
    // against this point.
    const Vec3 downAt = RacerAt();

    // Waits end in the first frame at or after their time; each check leaves a frame or two of room.
    Elapse(0.08f);
    EXPECT_EQ(pl->DropAbleHolder->transform().parent(), &racer->transform());
    EXPECT_EQ(follow->offset, Vec3(0, 2.9f, -4.1f));
    Elapse(0.1f);
    // 0.1 s: the drop set stays where it scattered, the camera comes closer, the fall plays.
    EXPECT_EQ(pl->DropAbleHolder->transform().parent(), nullptr);
    EXPECT_NEAR(glm::length(pl->DropAbleHolder->transform().position() - downAt), 0, 1e-4);
    EXPECT_FALSE(pl->DropableAnim->enabled());
    EXPECT_EQ(follow->offset, Vec3(0, 2.2f, -3.2f));
    EXPECT_EQ(State(), "hit");

    Elapse(0.64f);
    EXPECT_FALSE(pl->PlayerCollider->enabled());
    EXPECT_EQ(racer->layer, kLayerInvisible);
    EXPECT_EQ(probe.PlayerEntries(), 0);
    EXPECT_NEAR(glm::length(Flat(RacerAt() - downAt)), 0, 1e-5) << "down, the racer does not move";
    Elapse(0.1f);
    // 0.85 s: the racer gets up and its volume is back, reported as entering what it stands in.
    EXPECT_TRUE(pl->PlayerCollider->enabled());
    EXPECT_EQ(racer->layer, kLayerPlayer);
    EXPECT_EQ(State(), "idle");
    EXPECT_FALSE(pl->canMove);
    EXPECT_EQ(probe.PlayerEntries(), 1);

    Elapse(0.1f);
    EXPECT_TRUE(pl->canMove);
    EXPECT_FALSE(pl->ChopTree);
    // Taken after the drop set has come loose from the racer; if it still hung on it, the next 20
    // frames of running would carry the piece along.
    const Vec3 pieceAt = pl->DropableLogs[0]->transform().position();
    Frame(20);
    EXPECT_GT(glm::length(Flat(RacerAt() - downAt)), 0.5f) << "running again";
    if (c.pieces > 0) {
        EXPECT_EQ(pl->DropableLogs[0]->transform().position(), pieceAt) << "spilled logs stay put";
    }
}

// Twenty uses up the limit exactly, and TwentyFive loses 5 logs without a piece for them. Empty
// checks that the racer goes down even with nothing to spill.
INSTANTIATE_TEST_SUITE_P(Stacks, KnockDownTest,
                         ::testing::Values(KnockDownCase{"Empty", 0, 0}, KnockDownCase{"Five", 5, 5},
                                           KnockDownCase{"Twenty", 20, 20},
                                           KnockDownCase{"TwentyFive", 25, 20}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A second knock-down must cancel what is left of the first one's timing. At 0.3 s into the
// second, 1.2 s have passed since the first, which alone would have freed the racer by 1.02 s.
TEST_F(PlayerLogStackTest, KnockDownJustAfterStandingUpKeepsTheRacerDownForTheWholeTime) {
    GiveLogs(4);
    pl->DropAllLogs();
    Elapse(0.9f);  // on its feet with the volume on, but not yet free to move
    ASSERT_TRUE(pl->PlayerCollider->enabled());
    ASSERT_FALSE(pl->canMove);

    pl->DropAllLogs();
    Elapse(0.3f);  // past the time the first knock-down would have let it run
    EXPECT_FALSE(pl->canMove);
    EXPECT_TRUE(pl->ChopTree);
    EXPECT_EQ(racer->layer, kLayerInvisible);
    // Now 0.9 s into the second knock-down, the same stage the racer was in when it was hit again.
    Elapse(0.6f);
    EXPECT_TRUE(pl->PlayerCollider->enabled());
    EXPECT_FALSE(pl->canMove);
    Elapse(0.12f);
    EXPECT_TRUE(pl->canMove);
    EXPECT_FALSE(pl->ChopTree);
}

// The racer is moved to (3, 0, 6) before the drop, so pieces scattered around the origin would be
// too far away. The 0.2 s wait goes past the moment the drop set comes loose.
TEST_F(PlayerLogStackTest, SpilledPiecesScatterAroundTheRacer) {
    GiveLogs(20);
    racer->GetComponent<CharacterBody>()->Teleport({3, 0, 6});
    Frame();
    pl->DropAllLogs();
    Elapse(0.2f);
    // Around the racer, out of its way, and no farther than the content's drop radius.
    const float radius = test_common::GameParts::Content().player.dropRadius;
    for (int i = 0; i < 20; ++i) {
        const Vec3 d = Flat(pl->DropableLogs[i]->transform().position() - RacerAt());
        EXPECT_GT(glm::length(d), 0.5f) << "piece " << i;
        EXPECT_LE(glm::length(d), radius + 1e-3f) << "piece " << i;
    }
}

}  // namespace
}  // namespace player_test
