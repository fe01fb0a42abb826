// Log pieces, log holders and coins, on the course classes alone: the slot a piece aims at, the
// flight, the contact pickup and the coin pickup.
#include "CourseSceneFixture.h"

namespace coursetest {
namespace {

// Runs log pieces and coins in a small built scene and checks their state after whole physics
// steps. A piece gets a target slot either from a direct call or from contact with a racer, then
// flies there while MoveTo is set and is hidden on arrival. The slot comes from the racer's
// CollectedAm at the moment of the call or contact, so the tests set that count first. The two
// helpers here supply a piece at rest and one already in flight, and the coin tests at the end
// reuse the same fixture.
class LogTest : public CourseTest {
protected:
    /// A loose piece (as in a drop set) lying shown at `position`.
    LogScript& LoosePiece(const Vec3& position, bool playerLog = true) {
        // Filled inside the Build callback and used after it, so Build has to run the callback
        // before it returns.
        LogScript* out = nullptr;
        scene->Build([&](Scene& s) {
            GameObject& holder = s.CreateObject("Loose");
            // With playerLog true the piece reacts to racers touching it. With false it ignores
            // contact and moves only when code sends it.
            out = &Piece(s, &holder.transform(), 0, Vec3(0), playerLog);
            out->transform().SetPosition(position);
        });
        out->gameObject().SetActive(true);
        return *out;
    }
    /// A piece already flying to `target`.
    LogScript& FlyingPiece(const Vec3& from, GameObject& target) {
        // Made with playerLog false, so that no racer on the way can redirect the flight that a
        // test measures.
        LogScript& piece = LoosePiece(from, false);
        piece.Target = target;
        piece.MoveTo = true;
        return piece;
    }
};

// collectedAm is the racer's count before the piece is sent, where -1 means no logs. slot is the
// index expected in that racer's TreeLogs, normally collectedAm + 1.
struct SlotCase {
    int collectedAm;
    int slot;
};
// GoogleTest finds PrintTo by argument lookup, so it must stay in the namespace of SlotCase.
// Failures then show the two numbers instead of raw bytes.
void PrintTo(const SlotCase& c, std::ostream* os) {
    *os << "collected " << c.collectedAm << ", slot " << c.slot;
}

class CutByPlayerSlotTest : public LogTest, public testing::WithParamInterface<SlotCase> {};

TEST_P(CutByPlayerSlotTest, AimsAtTheNextSlotCappedAt26) {
    PlayerRig p = AddPlayer({0, 0, 0});
    LogScript& piece = LoosePiece({0, 0.5f, 6}, false);
    Step();
    // Set after the step and right before the call, so CutByPlayer works from exactly this count.
    p.player->CollectedAm = GetParam().collectedAm;
    piece.CutByPlayer();
    EXPECT_EQ(piece.Target.Get(), p.player->TreeLogs[static_cast<size_t>(GetParam().slot)].Get());
    EXPECT_TRUE(piece.IsPlayer);
    EXPECT_TRUE(piece.MoveTo);
}

// The cap is not a plain minimum: a count of 25 still gives slot 26, but from 26 upward the piece
// goes back to slot 25. The cases 25 and 26 pin both sides of that edge.
INSTANTIATE_TEST_SUITE_P(Slots, CutByPlayerSlotTest,
                         testing::Values(SlotCase{-1, 0}, SlotCase{0, 1}, SlotCase{24, 25}, SlotCase{25, 26},
                                         SlotCase{26, 25}, SlotCase{29, 25}, SlotCase{60, 25}));

class CutByEnemySlotTest : public LogTest, public testing::WithParamInterface<SlotCase> {};

TEST_P(CutByEnemySlotTest, AimsAtTheNextSlotWithoutCap) {
    AddPlayer({0, 0, 0});
    EnemyRig e = AddEnemy({3, 0, 0});
    LogScript& piece = LoosePiece({0, 0.5f, 6}, false);
    Step();
    e.en->CollectedAm = GetParam().collectedAm;
    piece.CutByEnemy(*e.en);
    // Without a cap the index is simply the count plus one, so the list must hold a slot there: a
    // count of 20 reads TreeLogs[21].
    EXPECT_EQ(piece.Target.Get(), e.en->TreeLogs[static_cast<size_t>(GetParam().slot)].Get());
    EXPECT_EQ(piece.enemySC.Get(), e.en);
    EXPECT_FALSE(piece.IsPlayer);
    EXPECT_TRUE(piece.MoveTo);
}

// Every slot up to the top of an AI racer's stack (it carries at most 21 logs); the player's pieces stop at
// slot 25 instead.
INSTANTIATE_TEST_SUITE_P(Slots, CutByEnemySlotTest,
                         testing::Values(SlotCase{-1, 0}, SlotCase{0, 1}, SlotCase{19, 20},
                                         SlotCase{20, 21}));

class LoosePickupSlotTest : public LogTest, public testing::WithParamInterface<SlotCase> {};

TEST_P(LoosePickupSlotTest, PlayerPicksALoosePieceUpIntoTheNextSlotCappedAt34) {
    PlayerRig p = AddPlayer({0, 0, 0});
    Step();
    // The count has to be in place before the piece appears, because the contact may pick it up in
    // the very next step.
    p.player->CollectedAm = GetParam().collectedAm;
    LogScript& piece = LoosePiece({0, 0.5f, 0.2f});  // spilled right under the racer
    ASSERT_GT(StepUntil([&] { return piece.MoveTo; }, 3), 0);
    EXPECT_EQ(piece.Target.Get(), p.player->TreeLogs[static_cast<size_t>(GetParam().slot)].Get());
    EXPECT_TRUE(piece.IsPlayer);
}

// Same shape as the cut rule with a higher edge: 33 leads to slot 34, while 34 and 50 both lead to
// slot 33.
INSTANTIATE_TEST_SUITE_P(Slots, LoosePickupSlotTest,
                         testing::Values(SlotCase{-1, 0}, SlotCase{29, 30}, SlotCase{32, 33},
                                         SlotCase{33, 34}, SlotCase{34, 33}, SlotCase{50, 33}));

TEST_F(LogTest, AiRacerPicksALoosePieceUpIntoItsNextSlot) {
    AddPlayer({-5, 0, 0});
    EnemyRig e = AddEnemy({0, 0, 0});
    Step();
    const size_t top = e.en->TreeLogs.size() - 1;
    // One below the last index, so that count + 1 lands on the final slot. With 22 slots, top is
    // 21, the count is 20 and the piece aims at slot 21.
    e.en->CollectedAm = static_cast<int>(top) - 1;
    LogScript& piece = LoosePiece({0, 0.5f, 0.2f});
    ASSERT_GT(StepUntil([&] { return piece.MoveTo; }, 3), 0);
    EXPECT_EQ(piece.Target.Get(), e.en->TreeLogs[top].Get());
    EXPECT_EQ(piece.enemySC.Get(), e.en);
    EXPECT_FALSE(piece.IsPlayer);
}

TEST_F(LogTest, LoosePieceIgnoresOtherTags) {
    // The real player stands five units aside, so only the movers overlap the piece.
    AddPlayer({-5, 0, 0});
    for (const char* tag : {"Player", "Logs", "Untagged", "Start"})
        AddMover(std::string("Mover") + tag, tag, {0, 0, 0});
    LogScript& piece = LoosePiece({0, 0.5f, 0.2f});
    Step(3);
    EXPECT_FALSE(piece.MoveTo);
    EXPECT_EQ(piece.Target.Get(), nullptr);
    EXPECT_EQ(piece.enemySC.Get(), nullptr);
}

TEST_F(LogTest, TreePieceIgnoresEveryContact) {
    PlayerRig p = AddPlayer({0, 0, 0});
    EnemyRig e = AddEnemy({2, 0, 0});
    // Both pieces lie where a loose piece would be picked up within three steps; only the false
    // flag differs.
    LogScript& a = LoosePiece({0, 0.5f, 0.2f}, false);
    LogScript& b = LoosePiece({2, 0.5f, 0.2f}, false);
    Step(3);
    EXPECT_FALSE(a.MoveTo);
    EXPECT_FALSE(b.MoveTo);
    EXPECT_EQ(a.Target.Get(), nullptr);
    (void)p;
    (void)e;
}

// arrivalStep is the step, counted from 1, in which the piece reaches its target and is hidden.
struct FlightCase {
    float distance;
    int arrivalStep;
};
void PrintTo(const FlightCase& c, std::ostream* os) { *os << c.distance << " units to fly"; }

class FlightTest : public LogTest, public testing::WithParamInterface<FlightCase> {};

TEST_P(FlightTest, FliesEightUnitsPerSecondAndArrivesWithinOneStepLength) {
    GameObject& target = AddPoint("Target", {0, 1, 10});
    // The piece starts behind the target on z alone, so the distance left shrinks in a straight
    // line.
    LogScript& piece = FlyingPiece({0, 1, 10 - GetParam().distance}, target);
    for (int step = 1; step <= GetParam().arrivalStep; ++step) {
        SCOPED_TRACE(step);
        Step();
        const float left = glm::length(target.transform().position() - piece.transform().position());
        if (step < GetParam().arrivalStep) {
            EXPECT_TRUE(piece.gameObject().activeSelf());
            // For a distance of 1.0 and 0.16 units a step, 0.84 is left after step 1 and 0.04
            // after step 6, so step 7 arrives.
            EXPECT_NEAR(left, GetParam().distance - 8 * kDt * static_cast<float>(step), 1e-4f);
        } else {
            EXPECT_FALSE(piece.gameObject().activeSelf());
            // The last step ends on the target and does not overshoot, even when less than a full
            // step is left.
            EXPECT_LT(left, 0.001f);
        }
    }
}

// 0.16 is exactly one step length and still arrives in step 1, while 0.17 needs a second. A piece
// already at its target also takes one step to be hidden.
INSTANTIATE_TEST_SUITE_P(Distances, FlightTest,
                         testing::Values(FlightCase{0.0f, 1}, FlightCase{0.15f, 1}, FlightCase{0.16f, 1},
                                         FlightCase{0.17f, 2}, FlightCase{1.0f, 7}));

TEST_F(LogTest, FlightFollowsAMovingSlot) {
    GameObject& target = AddPoint("Target", {0, 1, 2});
    LogScript& piece = FlyingPiece({0, 1, 0}, target);
    Step(5);
    // After five steps the piece has covered 0.8 of the 2 units. It can end at x = 3 only if the
    // target's position is read again during the flight.
    target.transform().SetPosition({3, 1, 2});
    ASSERT_GT(StepUntil([&] { return !piece.gameObject().activeSelf(); }, 100), 0);
    EXPECT_NEAR(piece.transform().position().x, 3, 1e-3f);
}

TEST_F(LogTest, FlyingLoosePieceSwitchesToTheRacerItPassesThrough) {
    PlayerRig p = AddPlayer({0, 0, 4});
    EnemyRig e = AddEnemy({0, 0, 12});
    Step();
    // Left as a loose piece, unlike FlyingPiece, so contact still counts while it flies. The
    // player at z = 4 stands between it and the AI racer at z = 12.
    LogScript& piece = LoosePiece({0, 0.8f, 0});
    piece.enemySC = e.en;
    piece.Target = e.en->TreeLogs[1];
    piece.MoveTo = true;
    ASSERT_GT(StepUntil([&] { return piece.IsPlayer; }, 60), 0);
    EXPECT_EQ(piece.Target.Get(), p.player->TreeLogs[static_cast<size_t>(p.player->CollectedAm + 1)].Get());
    // Remembered before the arrival, so the final position is compared with the slot chosen at the
    // switch.
    const auto* slot = piece.Target.Get();
    ASSERT_GT(StepUntil([&] { return !piece.gameObject().activeSelf(); }, 60), 0);
    EXPECT_LT(glm::length(piece.transform().position() - slot->transform().position()), 0.001f);
}

TEST_F(LogTest, HolderSendsEveryPieceToTheSameSlot) {
    PlayerRig p = AddPlayer({0, 0, 0});
    EnemyRig e = AddEnemy({3, 0, 0});
    TreeRig t = AddTree({0, 0, 6}, 1);
    Step();
    p.player->CollectedAm = 4;
    t.holders[0]->CollectLogsPlayer();
    // The count is not raised between pieces, so with 4 collected every piece of the holder gets
    // slot 5, not 5, 6, 7.
    for (auto& piece : t.holders[0]->logs) EXPECT_EQ(piece->Target.Get(), p.player->TreeLogs[5].Get());
    e.en->CollectedAm = 7;
    t.holders[1]->CollectLogsEnemy(*e.en);
    for (auto& piece : t.holders[1]->logs) {
        EXPECT_EQ(piece->Target.Get(), e.en->TreeLogs[8].Get());
        EXPECT_EQ(piece->enemySC.Get(), e.en);
    }
}

// A delivered piece keeps neither its flight nor its old target; shown again by its holder (the
// tree's next felling, 0.1 s before it is sent) or by a drop, it lies still instead of flying back to the
// racer it last reached and counting a log there.
TEST_F(LogTest, DeliveredPieceShownAgainLiesStill) {
    GameObject& target = AddPoint("OldSlot", {0, 1, 1});
    LogScript& piece = FlyingPiece({0, 1, 0}, target);
    ASSERT_GT(StepUntil([&] { return !piece.gameObject().activeSelf(); }, 20), 0);
    EXPECT_FALSE(piece.MoveTo);
    // 0.1 units is less than one flight step, so a leftover flight would hide the piece in the
    // first of the ten steps.
    piece.transform().SetPosition({0, 1, 0.9f});  // shown again next to its old slot
    piece.gameObject().SetActive(true);
    Step(10);
    EXPECT_TRUE(piece.gameObject().activeSelf());
    EXPECT_NEAR(piece.transform().position().z, 0.9f, 1e-5f);
}

TEST_F(LogTest, TreePiecesAreIdleAgainAfterTheirDelivery) {
    AddPlayer({0, 0, 0});
    TreeRig t = AddTree({0, 0, 6}, 1);
    Step(2);
    FellByPlayer(t);
    ASSERT_GT(StepUntil(
                  [&] {
                      for (auto& piece : t.holders[0]->logs)
                          if (piece->gameObject().activeSelf() || !piece->Target) return false;
                      return true;
                  },
                  200),
              0);
    for (auto& piece : t.holders[0]->logs) EXPECT_FALSE(piece->MoveTo);
}

// Coins.
struct CoinCase {
    const char* tag;
    bool taken;
};
void PrintTo(const CoinCase& c, std::ostream* os) { *os << "tag " << c.tag; }

class CoinTagTest : public LogTest, public testing::WithParamInterface<CoinCase> {};

TEST_P(CoinTagTest, OnlyAPlayerTaggedVolumeTakesACoin) {
    CoinRig c = AddCoin({0, 0, 3});
    GameObject& mover = AddMover("Mover", GetParam().tag, {0, 0, 0});
    Step();
    // The mover starts three units away and is then placed on the coin, so its volume enters the
    // coin's trigger.
    mover.transform().SetPosition({0, 0, 3});
    Step(2);
    EXPECT_EQ(c.burst->activeSelf(), GetParam().taken);
    EXPECT_EQ(c.model->activeSelf(), !GetParam().taken);
    // The count is exact: two steps inside the coin must still play the sound only once.
    EXPECT_EQ(Plays("coin"), GetParam().taken ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Tags, CoinTagTest,
                         testing::Values(CoinCase{"Player", true}, CoinCase{"PlCol", false},
                                         CoinCase{"EnCol", false}, CoinCase{"Untagged", false}),
                         [](const testing::TestParamInfo<CoinCase>& testInfo) {
                             // The tag becomes part of the test name, which GoogleTest limits to
                             // letters, digits and underscores, so a new tag must fit that.
                             return std::string(testInfo.param.tag);
                         });

TEST_F(LogTest, PlayerWalkingOverACoinTakesItAndAnAiRacerDoesNot) {
    PlayerRig p = AddPlayer({0, 0, 0});
    EnemyRig e = AddEnemy({3, 0, 0});
    CoinRig mine = AddCoin({0, 0, 3});
    // Each racer has its own lane, three units apart in x, so neither walk can touch the other's
    // coin.
    CoinRig theirs = AddCoin({3, 0, 3});
    Step();
    WalkZ(*p.root, 3);
    WalkZ(*e.root, 3);
    EXPECT_TRUE(mine.burst->activeSelf());
    EXPECT_FALSE(mine.model->activeSelf());
    EXPECT_FALSE(theirs.burst->activeSelf());
    EXPECT_TRUE(theirs.model->activeSelf());
    EXPECT_EQ(Plays("coin"), 1);  // the racer's "PlCol" volume passing through takes nothing
}

}  // namespace
}  // namespace coursetest
