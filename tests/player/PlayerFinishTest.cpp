/*
 * Checks the end of a race: who stands on which podium place, what the racer and camera look like,
 * how carried logs are counted and spilled, and when the effects and the game-over event come. The
 * tests call FinishFunctionPlayer or FinishFunctionEnemy directly instead of running the course,
 * then let frames or seconds pass. Some effects are read at once, because the finish applies them
 * within the call; others follow on timers and are checked just before and just after they are
 * due. The first finish call decides the race, and later ones change nothing about the winner.
 */
#include "PlayerFixture.h"

namespace player_test {
namespace {

class PlayerFinishTest : public PlayerTest {
protected:
    /// 0 for none, else the podium place (1, 2 or 3) the object stands on.
    int PlaceOf(const GameObject& o) const {
        for (int i = 0; i < 3; ++i)
            if (glm::length(Flat(o.transform().position() - rank[i]->transform().position())) < 1e-4f)
                return i + 1;
        return 0;
    }
    // Call it after Build. The logs are given once the level runs, and the closing frame lets them
    // take effect before a test notes the score or ends the race.
    void Start(int logs = 0) {
        pl->StartLevel();
        GiveLogs(logs);
        Frame();
    }
    /// Subscribes like the screens do and notes when the event came and with what.
    void WatchGameOver() {
        watcher = &scene->CreateObject("Watcher");
        // The handler writes to this fixture and stamps the scene time, so tests can measure the
        // delay from the finish to the event.
        GameManager::OnGameOver.Add(*watcher, [this](bool playerWon) {
            gameOvers.push_back({scene->time(), playerWon});
        });
    }

    struct GameOverCall {
        double time;
        bool playerWon;
    };
    GameObject* watcher = nullptr;
    std::vector<GameOverCall> gameOvers;
};

struct RankCase {
    const char* name;
    // Has to be as long as places, because the test looks up one place for each racer built from
    // this list.
    std::vector<int> floors;  // of the AI racers, in list order
    std::vector<int> places;  // 0: no place
};

void PrintTo(const RankCase& c, std::ostream* os) { *os << c.name; }

class PlayerFirstTest : public PlayerFinishTest, public ::testing::WithParamInterface<RankCase> {};

// The player holds place 1, so places 2 and 3 are left for the AI racers and the others get none.
// The floor alone does not settle it: with floors 1, 3, 1 the second racer comes second, but with
// 2, 3, 3 the first racer takes place 2 ahead of two racers on floor 3.
TEST_P(PlayerFirstTest, PlacesGoByFloorAndListOrder) {
    const RankCase& c = GetParam();
    Build(c.floors);
    Start();
    // Noted before the finish, since a racer without a place has to be found exactly where it
    // stood.
    std::vector<Vec3> stoodAt;
    for (auto& e : enemies) stoodAt.push_back(e.root->transform().position());

    finish->FinishFunctionPlayer();
    Frame(3);
    EXPECT_EQ(PlaceOf(*racer), 1);
    for (size_t k = 0; k < enemies.size(); ++k) {
        EXPECT_EQ(PlaceOf(*enemies[k].root), c.places[k]) << "racer " << k;
        if (c.places[k] == 0) {
            EXPECT_NEAR(glm::length(Flat(enemies[k].root->transform().position() - stoodAt[k])), 0, 1e-4)
                << "racer " << k << " stays where it stopped";
        }
    }
    // A win by the player leaves the list of racers whole, whereas a winning AI racer is taken out
    // of it.
    EXPECT_EQ(gen->SpawnedEnemies.size(), enemies.size());
}

// The small fields matter too: one racer leaves place 3 empty, and with none the finish has to
// cope with an empty list.
INSTANTIATE_TEST_SUITE_P(Floors, PlayerFirstTest,
                         ::testing::Values(RankCase{"Floors312", {3, 1, 2}, {2, 0, 3}},
                                           RankCase{"Floors233", {2, 3, 3}, {2, 3, 0}},
                                           RankCase{"Floors211", {2, 1, 1}, {2, 3, 0}},
                                           RankCase{"Floors111", {1, 1, 1}, {2, 3, 0}},
                                           RankCase{"Floors131", {1, 3, 1}, {3, 2, 0}},
                                           RankCase{"Floors3333", {3, 3, 3, 3}, {2, 3, 0, 0}},
                                           RankCase{"OneRacer", {1}, {2}}, RankCase{"NoRacers", {}, {}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct EnemyFirstCase {
    const char* name;
    int playerFloor;
    // Entry 1 belongs to the winner and is checked as place 1 directly; entries 0 and 2 are for
    // the racers that remain.
    std::vector<int> places;  // of the AI racers in list order; racer 1 wins
    int playerPlace;
};

void PrintTo(const EnemyFirstCase& c, std::ostream* os) { *os << c.name; }

class EnemyFirstTest : public PlayerFinishTest, public ::testing::WithParamInterface<EnemyFirstCase> {};

// Racer 0 and the player share places 2 and 3, and racer 2 gets none. On floor 1 or 2 the player
// comes third behind racer 0, on floor 3 it comes second. With floor 0 nobody but the winner is
// placed and the player stays where it was.
TEST_P(EnemyFirstTest, WinnerTakesTheFirstPlaceAndThePlayerItsFloorsPlace) {
    const EnemyFirstCase& c = GetParam();
    Build({1, 2, 1});
    Start();
    // Set directly in place of climbing, and before the finish call, which reads it to give out
    // the places.
    pl->Floor = c.playerFloor;
    const Vec3 playerStood = RacerAt();
    Enemy& winner = *enemies[1].en;

    finish->FinishFunctionEnemy(winner);
    Frame(3);
    EXPECT_EQ(PlaceOf(*enemies[1].root), 1);
    // The camera has to leave the player and follow the winner.
    EXPECT_EQ(follow->target.Get(), enemies[1].root);
    // An assertion that stops the test, because the next two lines index the list. The winner is
    // gone from it and the others keep their order.
    ASSERT_EQ(gen->SpawnedEnemies.size(), 2u);
    EXPECT_EQ(gen->SpawnedEnemies[0].Get(), enemies[0].en);
    EXPECT_EQ(gen->SpawnedEnemies[1].Get(), enemies[2].en);
    EXPECT_EQ(PlaceOf(*enemies[0].root), c.places[0]);
    EXPECT_EQ(PlaceOf(*enemies[2].root), c.places[2]);
    if (c.playerPlace) {
        EXPECT_EQ(PlaceOf(*racer), c.playerPlace);
        EXPECT_NEAR(enemies[0].root->transform().eulerAngles().y, 180, 1e-3)
            << "the first remaining racer turns";
    } else {
        EXPECT_NEAR(glm::length(Flat(RacerAt() - playerStood)), 0, 1e-4);
    }
}

INSTANTIATE_TEST_SUITE_P(PlayerFloors, EnemyFirstTest,
                         ::testing::Values(EnemyFirstCase{"Floor1", 1, {2, 1, 0}, 3},
                                           EnemyFirstCase{"Floor2", 2, {2, 1, 0}, 3},
                                           EnemyFirstCase{"Floor3", 3, {3, 1, 0}, 2},
                                           EnemyFirstCase{"NoFloor", 0, {0, 1, 0}, 0}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PlayerFinishTest, LoneWinnerLeavesOnlyThePlayerToPlace) {
    Build({2});
    Start();
    finish->FinishFunctionEnemy(*enemies[0].en);
    Frame(2);
    EXPECT_EQ(PlaceOf(*enemies[0].root), 1);
    // The player gets place 3 even with nobody left for place 2.
    EXPECT_EQ(PlaceOf(*racer), 3);
    EXPECT_TRUE(gen->SpawnedEnemies.empty());
}

TEST_F(PlayerFinishTest, OnlyTheFirstArrivalCounts) {
    Build({1, 1});
    Start();
    finish->FinishFunctionEnemy(*enemies[0].en);
    // Both later calls come after AlreadyWon is set. The player still ends third with the pulse of
    // a loss and none of a win, and the second racer gets place 2 from the first call's ranking.
    finish->FinishFunctionPlayer();  // a later stair completed in the same step
    finish->FinishFunctionEnemy(*enemies[1].en);
    Frame(2);
    EXPECT_TRUE(finish->AlreadyWon);
    EXPECT_EQ(PlaceOf(*enemies[0].root), 1);
    EXPECT_EQ(PlaceOf(*racer), 3);
    EXPECT_EQ(PlaceOf(*enemies[1].root), 2) << "placed as the first remaining racer, not as a winner";
    EXPECT_FALSE(pl->won);
    EXPECT_EQ(Pulses(HapticPattern::Success), 0);
    EXPECT_EQ(Pulses(HapticPattern::Failure), 1);
}

// No frame passes between the finish and the checks, so everything here has to be done inside the
// call itself: control, axe and collider off, the turn, the camera offset and the haptic pulse.
TEST_F(PlayerFinishTest, WinStopsTheRacerFacingTheCamera) {
    Build({1});
    Start();
    finish->FinishFunctionPlayer();
    EXPECT_TRUE(pl->Ended);
    EXPECT_FALSE(pl->canMove);
    EXPECT_FALSE(pl->Axe->activeSelf());
    EXPECT_FALSE(pl->PlayerCollider->enabled());
    EXPECT_NEAR(racer->transform().localEulerAngles().y, 180, 1e-3);
    EXPECT_EQ(follow->offset, Vec3(0, 3, -6));
    EXPECT_EQ(Pulses(HapticPattern::Success), 1);
    EXPECT_TRUE(pl->won);
    // The AI racers are stopped by their own race end.
    EXPECT_TRUE(enemies[0].en->lost);
    EXPECT_FALSE(enemies[0].en->canMove);
}

// The racer is stopped in the same way as for a win and with the same camera offset. The pulse and
// the won flags on both sides tell the two outcomes apart.
TEST_F(PlayerFinishTest, LossStopsTheRacerFacingTheCamera) {
    Build({1});
    Start();
    finish->FinishFunctionEnemy(*enemies[0].en);
    EXPECT_TRUE(pl->Ended);
    EXPECT_FALSE(pl->canMove);
    EXPECT_FALSE(pl->Axe->activeSelf());
    EXPECT_FALSE(pl->PlayerCollider->enabled());
    EXPECT_NEAR(racer->transform().localEulerAngles().y, 180, 1e-3);
    EXPECT_EQ(follow->offset, Vec3(0, 3, -6));
    EXPECT_EQ(Pulses(HapticPattern::Failure), 1);
    EXPECT_FALSE(pl->won);
    EXPECT_TRUE(enemies[0].en->won);
}

struct SpillCase {
    const char* name;
    bool win;
    int logs;
    // Loose pieces shown after the spill, which can be fewer than the logs carried: 30 logs leave
    // 20 pieces.
    int pieces;
};

void PrintTo(const SpillCase& c, std::ostream* os) { *os << c.name; }

class FinalSpillTest : public PlayerFinishTest, public ::testing::WithParamInterface<SpillCase> {};

TEST_P(FinalSpillTest, CarriedLogsCountAsCoinsAndSpillBeforeTheLastAnimation) {
    const SpillCase& c = GetParam();
    Build({1});
    Start(c.logs);
    // Taken after Start, so that the points for gathering the logs are not mistaken for those of
    // the finish.
    const int before = pl->Score;
    if (c.win)
        finish->FinishFunctionPlayer();
    else
        finish->FinishFunctionEnemy(*enemies[0].en);

    // A loss gains one point per carried log, a win the same plus 20 to 49. Ten logs thus give 10
    // on a loss and 30 to 59 on a win. Thirty logs count in full although fewer pieces are shown.
    const int gained = pl->Score - before;
    if (c.win) {
        EXPECT_GE(gained, c.logs + 20);
        EXPECT_LE(gained, c.logs + 49);
    } else {
        EXPECT_EQ(gained, c.logs);
    }
    EXPECT_EQ(pl->CollectedAm, -1);
    EXPECT_EQ(ShownSlots(), 0);
    EXPECT_EQ(ShownPieces(), c.pieces);
    EXPECT_EQ(racer->layer, kLayerPlayer) << "the final spill keeps the layer";
    EXPECT_FALSE(pl->ChopTree);
    // Right after the call the holder still hangs on the racer with its animation running. It is
    // let go only with the end animation, which the checks further down confirm.
    EXPECT_EQ(pl->DropAbleHolder->transform().parent(), &racer->transform());
    EXPECT_TRUE(pl->DropableAnim->enabled());

    const char* endState = c.win ? "Finish" : "Defeat";
    // The end animation is due at 0.15 s. This stops at 0.12 s and the next step at 0.20 s, one on
    // each side of it.
    Elapse(0.12f);
    EXPECT_NE(State(), endState) << "no end animation before 0.15 s";
    Elapse(0.08f);
    EXPECT_EQ(State(), endState);
    EXPECT_EQ(pl->DropAbleHolder->transform().parent(), nullptr);
    EXPECT_FALSE(pl->DropableAnim->enabled());
    // The timed part of the finish must not count the logs or the bonus a second time.
    EXPECT_EQ(pl->Score - before, gained) << "nothing more is counted";
}

INSTANTIATE_TEST_SUITE_P(Outcomes, FinalSpillTest,
                         ::testing::Values(SpillCase{"WinWithTen", true, 10, 10},
                                           SpillCase{"LossWithTen", false, 10, 10},
                                           SpillCase{"WinEmpty", true, 0, 0},
                                           SpillCase{"LossWithThirty", false, 30, 20}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(PlayerFinishTest, WinBonusIsADrawFromTwentyToFortyNine) {
    std::set<int> bonuses;
    for (int seed = 1; seed <= 40; ++seed) {
        // The subscriptions to OnGameOver and the entries in enemies outlive a scene, so both are
        // emptied before the next Build; otherwise they would carry over from the run before.
        scene = std::make_unique<Scene>();  // a fresh run
        GameManager::OnGameOver.Clear();
        enemies.clear();
        // Seeded before Build, so each run draws from its own sequence from the start.
        Random::InitState(seed);
        Build();
        Start();
        const int before = pl->Score;
        finish->FinishFunctionPlayer();
        // No logs are carried, so the whole gain is the bonus.
        bonuses.insert(pl->Score - before);
    }
    // The set is sorted, so its first and last entries are the smallest and largest bonus. More
    // than 10 different values in 40 runs rule out a fixed or barely varying bonus.
    EXPECT_GE(*bonuses.begin(), 20);
    EXPECT_LE(*bonuses.rbegin(), 49);
    EXPECT_GT(bonuses.size(), 10u);
}

TEST_F(PlayerFinishTest, WinSequenceRunsFireworksVictoryAndTheGameOverOnTime) {
    Build({1});
    Start();
    WatchGameOver();
    const double finishedAt = scene->time();
    finish->FinishFunctionPlayer();
    const Vec3 at = RacerAt();
    EXPECT_TRUE(pl->FireworkParticle->isPlaying());
    // The fireworks sit on the middle line of the course at x 0, 2 units further along z than the
    // racer and at its height.
    EXPECT_NEAR(glm::length(pl->FireworkParticle->transform().position() - Vec3(0, at.y, at.z + 2)), 0, 1e-4);

    // The victory effect is due after 2 s: 1.98 s is just short of it and 2.04 s just past.
    Elapse(1.98f);
    EXPECT_EQ(pl->VictoryParticle->playCount(), 0);
    Elapse(0.06f);
    EXPECT_EQ(pl->VictoryParticle->playCount(), 1);
    // Read again, because the effect is placed by where the racer is now and not by where it
    // finished.
    const Vec3 now = RacerAt();
    EXPECT_NEAR(glm::length(pl->VictoryParticle->transform().position() - Vec3(0, now.y + 3.5f, now.z + 1)),
                0, 1e-4);

    // Runs on well past the event, so that a second game over would show up in the count.
    Elapse(5.5f);
    ASSERT_EQ(gameOvers.size(), 1u);
    EXPECT_TRUE(gameOvers[0].playerWon);
    // The tolerance of 0.07 s allows for a few frames of 0.02 s, since timers can fire only on a
    // frame.
    EXPECT_NEAR(gameOvers[0].time - finishedAt, 4.0, 0.07);
    // A win moves the saved level on to 2; the loss test below finds it still at 1.
    EXPECT_EQ(Store::Current().GetInt(GameManager::SAVED_LEVEL, 0), 2);
    EXPECT_FALSE(pl->canMove);
}

TEST_F(PlayerFinishTest, FireworksStopThreeSecondsAfterTheGameOver) {
    Build();
    Start();
    WatchGameOver();
    finish->FinishFunctionPlayer();
    // The game over comes at 4 s and the fireworks end 3 s later, at 7 s. The checks fall at 6.9
    // s, still playing, and at 7.2 s, stopped.
    Elapse(4.5f);
    ASSERT_EQ(gameOvers.size(), 1u);
    Elapse(2.4f);
    EXPECT_TRUE(pl->FireworkParticle->isPlaying());
    Elapse(0.3f);
    EXPECT_FALSE(pl->FireworkParticle->isPlaying());
}

TEST_F(PlayerFinishTest, LossSequenceCallsTheGameOverAfterThreeSeconds) {
    Build({1, 1});
    Start(3);
    WatchGameOver();
    const double finishedAt = scene->time();
    finish->FinishFunctionEnemy(*enemies[1].en);
    // Just short of the 3 s a loss takes, a second less than a win. The following 2 s carry the
    // run past the 4 s of a win as well.
    Elapse(2.9f);
    EXPECT_TRUE(gameOvers.empty());
    Elapse(2.0f);
    ASSERT_EQ(gameOvers.size(), 1u);
    EXPECT_FALSE(gameOvers[0].playerWon);
    EXPECT_NEAR(gameOvers[0].time - finishedAt, 3.0, 0.07);
    EXPECT_EQ(Store::Current().GetInt(GameManager::SAVED_LEVEL, 0), 1);
    EXPECT_EQ(pl->FireworkParticle->playCount(), 0);
    EXPECT_EQ(pl->VictoryParticle->playCount(), 0);
}

// A knock-down whose stand-up is still running when the race ends, or that comes in the same physics step
// as the finish, leaves the finish alone: the camera stays on the podium, the volume stays off, the end
// animation stays.
struct OvertakenCase {
    const char* name;
    bool win;
    float finishAfter;  // seconds after the knock-down; below 0: the knock-down comes after the finish
};

void PrintTo(const OvertakenCase& c, std::ostream* os) { *os << c.name; }

class OvertakenStandUpTest : public PlayerFinishTest, public ::testing::WithParamInterface<OvertakenCase> {};

TEST_P(OvertakenStandUpTest, FinishKeepsTheRacerOnThePodiumAsItIs) {
    const OvertakenCase& c = GetParam();
    Build({1});
    // Six logs, so that the knock-down has something to spill.
    Start(6);
    auto finishRace = [&] {
        if (c.win)
            finish->FinishFunctionPlayer();
        else
            finish->FinishFunctionEnemy(*enemies[0].en);
    };
    // The sign picks the order. From 0 upwards the racer falls first and the race ends that many
    // seconds later; 0.04 s is two frames. Below 0 the finish comes first and the fall follows
    // with no frame between them.
    if (c.finishAfter >= 0) {
        pl->DropAllLogs();
        Elapse(c.finishAfter);
        finishRace();
    } else {
        finishRace();
        pl->DropAllLogs();
    }
    Frame();
    // A volume around the racer that counts the player entering it. A collider switched on again
    // by the stand-up, even briefly, would be counted.
    VolumeProbe& probe = Probe(RacerAt(), Vec3(4));

    const char* endState = c.win ? "Finish" : "Defeat";
    for (int i = 0; i < 75; ++i) {  // 1.5 s, past every step of a stand-up
        Frame();
        // Checked on each frame, because a late step of the stand-up could change the camera,
        // collider or control for a moment and leave no trace at the end. Stopping at the first
        // failure names the frame.
        ASSERT_EQ(follow->offset, Vec3(0, 3, -6)) << "frame " << i;
        ASSERT_FALSE(pl->PlayerCollider->enabled()) << "frame " << i;
        ASSERT_FALSE(pl->canMove) << "frame " << i;
        // The end animation needs 0.15 s to begin. At i = 11 at least 13 frames, or 0.26 s, have
        // passed since the finish, so from there on it has to hold.
        if (i > 10) {
            ASSERT_EQ(State(), endState) << "frame " << i;
        }
    }
    EXPECT_EQ(probe.PlayerEntries(), 0);
    // A fall moves the racer to the invisible layer, so this shows that the finish, or what is
    // left of the stand-up, has put it back.
    EXPECT_EQ(racer->layer, kLayerPlayer) << "no longer down";
    // After a loss to the one AI racer the player stands on place 3, and place 2 stays empty.
    EXPECT_EQ(PlaceOf(*racer), c.win ? 1 : 3);
}

// The delays catch the fall at different stages: barely begun, lying down and getting up. The last
// two cases cover a fall that arrives after the race is decided.
INSTANTIATE_TEST_SUITE_P(Moments, OvertakenStandUpTest,
                         ::testing::Values(OvertakenCase{"WinBeforeTheFall", true, 0.04f},
                                           OvertakenCase{"LossBeforeTheFall", false, 0.04f},
                                           OvertakenCase{"WinWhileDown", true, 0.5f},
                                           OvertakenCase{"LossWhileDown", false, 0.5f},
                                           OvertakenCase{"WinWhileGettingUp", true, 0.9f},
                                           OvertakenCase{"KnockedDownAfterTheWin", true, -1},
                                           OvertakenCase{"KnockedDownAfterTheLoss", false, -1}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace player_test
