/*
 * Checks how stick input becomes movement, facing and animation, and when it is ignored: before
 * the start, after a stop and after the finish. The tests set raw stick values, advance a known
 * number of frames and compare the ground distance covered with speed times frame time.
 * PlayerState and the animator state are checked separately, since a chop or a finish can hold the
 * animation while the steering result stays as it was. The movement limits, the recovery from a
 * fall and the game-over event are covered too.
 */
#include "PlayerFixture.h"

#include <algorithm>

namespace player_test {
namespace {

class PlayerSteeringTest : public PlayerTest {};

struct StickCase {
    const char* name;
    float x, y;
};

void PrintTo(const StickCase& c, std::ostream* os) { *os << c.name; }

class StandingStickTest : public PlayerSteeringTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StandingStickTest, RacerStaysAndGoesIdle) {
    Build();
    pl->StartLevel();
    Frame(2);
    const Vec3 before = RacerAt();
    stick.SetRaw(GetParam().x, GetParam().y);
    Frame(10);
    EXPECT_NEAR(glm::length(Flat(RacerAt() - before)), 0, 1e-5);
    // PlayerState is 0 until steering first runs, 1 while running and 2 while standing with the
    // stick released.
    EXPECT_EQ(pl->PlayerState, 2);
    EXPECT_EQ(State(), "idle");
    EXPECT_EQ(pl->HorizontalMove, GetParam().x);
    EXPECT_EQ(pl->verticalMove, GetParam().y);
}

// Only an exact zero on both axes stands still; a push as small as 0.05 already belongs to the
// moving cases.
INSTANTIATE_TEST_SUITE_P(Sticks, StandingStickTest, ::testing::Values(StickCase{"Released", 0, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

class MovingStickTest : public PlayerSteeringTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(MovingStickTest, AnyPushOnEitherAxisRunsAtFullSpeedAlongTheOldFacing) {
    Build();
    pl->StartLevel();
    Frame(2);
    // The expected distance leaves out the size of the push, so 0.05 and 1 have to cover the same
    // ground in a frame.
    const float step = pl->speed * kFrame;
    const StickCase& c = GetParam();
    stick.SetRaw(c.x, c.y);

    // The first step still runs along the authored facing (+z), then turns.
    Vec3 before = RacerAt();
    Frame();
    Vec3 moved = Flat(RacerAt() - before);
    EXPECT_NEAR(moved.x, 0, 1e-4);
    EXPECT_NEAR(moved.z, step, 1e-4);
    // x comes first because yaw is measured from +z towards +x: a stick at (1, 0) gives a quarter
    // turn and the facing (1, 0, 0), while (0, 1) gives yaw 0 and the facing (0, 0, 1).
    const float yaw = std::atan2(c.x, c.y);
    const Vec3 facing(std::sin(yaw), 0, std::cos(yaw));
    EXPECT_NEAR(glm::length(racer->transform().forward() - facing), 0, 1e-4);

    // Measured again from here, because the turn made at the end of the previous frame only shows
    // in this one's movement.
    before = RacerAt();
    Frame();
    moved = Flat(RacerAt() - before);
    EXPECT_NEAR(glm::length(moved - facing * step), 0, 1e-4);
    EXPECT_EQ(pl->PlayerState, 1);
    EXPECT_EQ(State(), "run");
}

INSTANTIATE_TEST_SUITE_P(Sticks, MovingStickTest,
                         ::testing::Values(StickCase{"SlightPush", 0.05f, 0.05f},
                                           StickCase{"Diagonal", 0.7f, 0.7f},
                                           StickCase{"BackLeft", -0.3f, -0.6f},
                                           StickCase{"Sideways", 0.9f, 0.01f},
                                           // One axis alone: W, S, an arrow, a drag straight up.
                                           StickCase{"FullForward", 0, 1}, StickCase{"FullRight", 1, 0},
                                           StickCase{"SlightBack", 0, -0.2f}, StickCase{"Left", -0.7f, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PlayerSteeringTest, ZStaysWithinTheMovementRange) {
    Build();
    pl->MaxMovZ = 0.5f;
    pl->MinMovZ = -0.3f;
    pl->StartLevel();
    stick.SetRaw(0.001f, 1);
    Frame(40);
    EXPECT_FLOAT_EQ(RacerAt().z, 0.5f);

    stick.SetRaw(0.001f, -1);
    Frame(60);
    EXPECT_NEAR(RacerAt().z, -0.3f, 1e-5);

    // Only a move is clamped: a racer put beyond the limit by other means stays there until it moves.
    racer->GetComponent<CharacterBody>()->Teleport({0, 0, 2});
    stick.Release();
    Frame(10);
    EXPECT_NEAR(RacerAt().z, 2, 1e-5);
    // The limit applies to the position a move ends at, not to the step, so a single frame brings
    // the racer from z = 2 straight to 0.5.
    stick.SetRaw(0.001f, 1);
    Frame();
    EXPECT_FLOAT_EQ(RacerAt().z, 0.5f);
}

// The last resort: a racer that has walked off the course anyway (here, a floor without rails) is put back
// where it stood half a second or more before, on the ground, and the recovery is counted.
TEST_F(PlayerSteeringTest, ARacerThatFallsOffTheCourseIsPutBackWhereItStood) {
    Build();
    racer->GetComponent<CharacterBody>()->Teleport({28.5f, 0, 0});
    Frame(5);
    pl->StartLevel();
    stick.SetRaw(1, 0.001f);
    float lowest = 0;
    // Stops at the first counted fall or after 150 frames. The lowest height is gathered on the
    // way, since the racer is back on the ground by the time the loop ends.
    for (int i = 0; i < 150 && pl->stats.falls == 0; ++i) {
        Frame();
        lowest = std::min(lowest, RacerAt().y);
    }
    ASSERT_EQ(pl->stats.falls, 1);
    // Height is read only between frames, and the recovery can hide the very lowest point, hence
    // the half unit of slack.
    EXPECT_LT(lowest, -Footing::kFallDepth + 0.5f);
    stick.Release();
    Frame(2);
    EXPECT_NEAR(RacerAt().y, 0, 0.01f);
    EXPECT_LT(RacerAt().x, 30);
    EXPECT_GT(RacerAt().x, 28);
    // Fifty more frames show that the place it was returned to holds it; a spot over the edge
    // would raise the count again.
    Frame(50);
    EXPECT_EQ(pl->stats.falls, 1);
}

TEST_F(PlayerSteeringTest, JoystickIsIgnoredBeforeTheStartAndAfterAStop) {
    Build();
    stick.SetRaw(0.6f, 0.6f);
    const Vec3 start = RacerAt();
    Frame(10);
    EXPECT_NEAR(glm::length(Flat(RacerAt() - start)), 0, 1e-5);
    EXPECT_EQ(pl->PlayerState, 0);
    EXPECT_EQ(State(), "idle");

    // The stick has not been touched since before the start, so the same push that was ignored now
    // makes the racer run.
    pl->StartLevel();
    Frame(5);
    EXPECT_EQ(pl->PlayerState, 1);
    pl->StopMoving();
    stick.Release();
    const Vec3 stopped = RacerAt();
    Frame(10);
    EXPECT_NEAR(glm::length(Flat(RacerAt() - stopped)), 0, 1e-5);
    // With the stick released, steering that still ran would have set this to 2; staying at 1
    // shows that it is skipped.
    EXPECT_EQ(pl->PlayerState, 1) << "the last steering result stays";
    EXPECT_FALSE(pl->canMove);
}

TEST_F(PlayerSteeringTest, StartStepHoldsTheRacerAndStartLevelEmptiesItsStack) {
    Build();
    EXPECT_FALSE(pl->canMove);
    // Index 0 means that one log is counted before the start; StartLevel takes it to -1, the empty
    // stack.
    EXPECT_EQ(pl->CollectedAm, 0);
    pl->StartLevel();
    EXPECT_TRUE(pl->canMove);
    EXPECT_EQ(pl->CollectedAm, -1);
    Frame();
    EXPECT_EQ(State(), "run");
}

TEST_F(PlayerSteeringTest, ChoppingKeepsTheRacerRunningButHoldsItsAnimation) {
    Build();
    pl->StartLevel();
    stick.SetRaw(0.5f, 0.5f);
    Frame(3);
    // Called directly, with no tree in the scene, so no felling will end the chop and the test has
    // to clear ChopTree itself further down.
    pl->TreeCollision();
    EXPECT_TRUE(pl->ChopTree);
    EXPECT_EQ(pl->TreeHit1->playCount(), 1);
    EXPECT_EQ(Pulses(HapticPattern::RigidImpact), 1);
    const Vec3 before = RacerAt();
    Frame(10);
    // Ten frames at full speed cover ten steps; asking for more than nine leaves one step of
    // tolerance.
    EXPECT_GT(glm::length(Flat(RacerAt() - before)), 9 * pl->speed * kFrame);
    EXPECT_EQ(State(), "chop") << "the run/idle switch waits for the chop to end";

    pl->ChopTree = false;  // what the felling does 0.3 s after the hit
    Frame(2);
    EXPECT_EQ(State(), "run");
}

TEST_F(PlayerSteeringTest, AfterTheFinishTheStickAndTheRunIdleSwitchAreIgnored) {
    Build();
    pl->StartLevel();
    stick.SetRaw(0.5f, 0.5f);
    Frame(5);
    finish->FinishFunctionPlayer();
    Elapse(0.3f);
    EXPECT_EQ(State(), "Finish");
    // Taken once the finish has placed the racer, with the stick still pushed, so any later
    // movement would come from steering.
    const Vec3 placed = RacerAt();
    Frame(20);
    EXPECT_NEAR(glm::length(Flat(RacerAt() - placed)), 0, 1e-5);
    EXPECT_EQ(State(), "Finish");
}

TEST_F(PlayerSteeringTest, HidingAndShowingKeepsOneGameOverSubscription) {
    Build();
    for (int i = 0; i < 3; ++i) {
        racer->SetActive(false);
        // Hiding has to remove the subscription and showing has to add it back; if hiding left it
        // in place, three rounds would pile up handlers and a single game over would be handled
        // several times.
        EXPECT_EQ(GameManager::OnGameOver.Count(), 0u);
        Frame();
        racer->SetActive(true);
        Frame();
    }
    EXPECT_EQ(GameManager::OnGameOver.Count(), 1u);
}

class GameOverEventTest : public PlayerSteeringTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GameOverEventTest, StopsTheRacerAndSetsFinishOnlyAfterAWin) {
    const bool won = GetParam();
    // Finish is made a bool parameter here so that GetBool can read it back after either outcome.
    Build({}, /*finishIsBool=*/true);
    pl->StartLevel();
    gm->GameOver(won);
    EXPECT_FALSE(pl->canMove);
    EXPECT_EQ(pl->anim->GetBool("Finish"), won);
    Frame(3);  // one transition per update: the pending "Run" first
    EXPECT_EQ(State() == "Finish", won);
}

INSTANTIATE_TEST_SUITE_P(Outcomes, GameOverEventTest, ::testing::Bool(),
                         [](const auto& testInfo) { return std::string(testInfo.param ? "Won" : "Lost"); });

}  // namespace
}  // namespace player_test
