#include "AiFixture.h"
#include "content/AnimationControllers.h"

namespace ai_test {
namespace {

class EnemyRaceEndTest : public AiTest, public testing::WithParamInterface<bool> {
protected:
    /// A racer on its way, carrying `logs`.
    Enemy& OnItsWay(int logs) {
        Enemy& en = Walking("Racer", {0, 0, 0}, {2, 0, 8}, logs);
        Run(0.3f);
        return en;
    }
};

TEST_P(EnemyRaceEndTest, StopsFacingTheCameraSpillsItsLogsAndPlaysItsEnd) {
    const bool won = GetParam();
    Enemy& en = OnItsWay(3);
    if (won)
        en.PlayerWin();
    else
        en.PlayerLose();
    EXPECT_EQ(en.won, won);
    EXPECT_EQ(en.lost, !won);
    EXPECT_TRUE(en.AlreadyDown);
    EXPECT_FALSE(en.canMove);
    EXPECT_FALSE(en.EnCollider->enabled());
    EXPECT_FALSE(en.Axe->activeSelf());
    EXPECT_NEAR(glm::dot(en.transform().forward(), Vec3(0, 0, -1)), 1, 1e-4f);
    EXPECT_EQ(en.CollectedAm, -1);
    EXPECT_EQ(PiecesShown(en), 3);
    EXPECT_EQ(en.DropAbleHolder->transform().parent(), &en.transform());
    EXPECT_EQ(en.gameObject().layer, kLayerAiPlayer);  // the end changes no layer
    EXPECT_EQ(en.stats.knockdowns, 0);

    const Vec3 where = en.transform().position();
    Run(0.2f);
    EXPECT_EQ(en.DropAbleHolder->transform().parent(), nullptr);
    EXPECT_EQ(en.anim->GetCurrentStateName(), won ? "Finish" : "Defeat");
    Run(3);
    EXPECT_NEAR(Flat(en.transform().position(), where), 0, 1e-4f);
    EXPECT_EQ(en.anim->GetCurrentStateName(), won ? "Finish" : "Defeat");
}

TEST_P(EnemyRaceEndTest, FiresItsEndAgainAFrameLaterWhileTheControllerHasNotTakenIt) {
    const bool won = GetParam();
    // A controller that fades slowly into the end states still reads as its old state a frame later.
    platform::AnimatorController slow = content::RacerController();
    for (auto& t : slow.layers[0].transitions)
        if (t.to == "Finish" || t.to == "Defeat") t.duration = 1.0f;
    Enemy& en = OnItsWay(0);
    en.anim->SetController(std::make_shared<const platform::AnimatorController>(slow));
    Frames(2);
    won ? en.PlayerWin() : en.PlayerLose();
    const int id = won ? Enemy::anim_Finish : Enemy::anim_Defeat;
    ASSERT_TRUE(RunUntil(1, [&] { return en.anim->IsInTransition(); }));
    EXPECT_FALSE(en.anim->IsTriggerSet(id));
    Frames(1);
    EXPECT_TRUE(en.anim->IsTriggerSet(id));
}

// A racer knocked down shortly before the finish has its stand-up pending when the finish places it: the
// stand-up only takes it off the down layer; it neither gets up nor walks off its place.
TEST_P(EnemyRaceEndTest, AStandUpPendingAtTheEndOnlyTakesItOffTheDownLayer) {
    for (float before : {0.05f, 0.5f, 2.15f}) {  // in each of the stand-up's waits
        platform::Random::InitState(3);
        Enemy& en = OnItsWay(2);
        en.DropAllLogs();
        Run(before);
        GetParam() ? en.PlayerWin() : en.PlayerLose();
        const Vec3 where = en.transform().position();
        Run(5);
        EXPECT_TRUE(en.AlreadyDown) << before;
        EXPECT_FALSE(en.canMove) << before;
        EXPECT_FALSE(en.EnCollider->enabled()) << before;
        EXPECT_EQ(en.gameObject().layer, kLayerAiPlayer) << before;
        EXPECT_NEAR(Flat(en.transform().position(), where), 0, 1e-4f) << before;
        EXPECT_EQ(en.anim->GetCurrentStateName(), GetParam() ? "Finish" : "Defeat") << before;
        en.gameObject().SetActive(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Outcomes, EnemyRaceEndTest, testing::Values(true, false),
                         [](const auto& testInfo) { return testInfo.param ? "Won" : "Lost"; });

}  // namespace
}  // namespace ai_test
