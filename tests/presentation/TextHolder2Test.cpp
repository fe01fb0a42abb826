/*
 * Checks how the praise pop-ups take turns and where they appear. Each TxtCreatorPositive call
 * fires the next pop-up's trigger and moves it to where the racer stands. The trigger stays set
 * until the next frame uses it up, so a test reads the fired entries before it runs that frame.
 */
#include "common/GameParts.h"
#include "common/RacerParts.h"
#include "flow/GameManager.h"
#include "player/Player.h"
#include "presentation/TextHolder2.h"

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

using racer_parts::PopUpController;

/// A praise pool of `size` pop-ups and the game's own player racer to greet.
struct PraiseFixture : ::testing::Test {
    void SetUp() override {
        Log::Clear();
        Log::SetEcho(false);
        GameManager::OnGameOver.Clear();
    }
    void TearDown() override {
        // The scene is destroyed while the log echo is still off, and the shared game-over event
        // is cleared afterwards, so no handler reaches the next test.
        scene.reset();
        GameManager::OnGameOver.Clear();
        Log::SetEcho(true);
    }

    void Build(int size) {
        player = &test_common::GameParts::ThePlayer(*scene, {Vec3(0)});
        racer = &player->gameObject();
        GameObject& host = scene->CreateObject("Praise");
        praise = &host.AddComponent<TextHolder2>();
        praise->playerSC = player;
        for (int i = 0; i < size; ++i) {
            GameObject& o = scene->CreateObject("PopUp" + std::to_string(i), &host.transform());
            // Parked below the track, so a pop-up that was not moved cannot pass for one at the
            // racer's position.
            o.transform().SetPosition({0, -10, 0});
            auto& a = o.AddComponent<Animator>();
            a.SetController(PopUpController());
            praise->PositvePts.emplace_back(a);
        }
        scene->Frame(0.02f);
    }
    /// The entries whose pop-up was fired since the last frame.
    std::vector<int> Fired() const {
        std::vector<int> out;
        for (size_t i = 0; i < praise->PositvePts.size(); ++i)
            if (praise->PositvePts[i]->IsTriggerSet("AddPts")) out.push_back(static_cast<int>(i));
        return out;
    }
    Vec3 PopUpAt(int i) const { return praise->PositvePts[i]->transform().position(); }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    GameObject* racer = nullptr;
    Player* player = nullptr;
    TextHolder2* praise = nullptr;
};

TEST_F(PraiseFixture, PopUpsTakeTurnsOverNineEntriesWhateverThePoolSize) {
    Build(12);
    std::vector<int> order;
    for (int log = 0; log < 20; ++log) {
        praise->TxtCreatorPositive();
        // at(0) throws when nothing was fired, so a skipped turn cannot go unnoticed.
        order.push_back(Fired().at(0));
        scene->Frame(0.02f);  // the pop-up plays and its trigger is used up
        EXPECT_TRUE(Fired().empty());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 1}));
    // Entry 0 was last fired by the nineteenth call, two frames ago, so it is still rising.
    EXPECT_EQ(praise->PositvePts[0]->GetCurrentStateName(), "rise");
    EXPECT_EQ(praise->PositvePts[9]->GetCurrentStateName(), "hidden") << "entries past the ninth stay unused";
}

TEST_F(PraiseFixture, TenLogsInOneStepFireTenPopUpsWhereTheRacerStoodForEach) {
    Build(9);
    for (int log = 0; log < 10; ++log) {
        racer->transform().SetPosition({static_cast<float>(log), 0, 2.0f * static_cast<float>(log)});
        praise->TxtCreatorPositive();
    }
    // Ten calls without a frame give nine entries: the tenth call sets the trigger of entry 0
    // again, which was still set.
    EXPECT_EQ(Fired(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(PopUpAt(0), Vec3(9, 0, 18)) << "entry 0 was used again by the tenth log";
    EXPECT_EQ(PopUpAt(1), Vec3(1, 0, 2));
    EXPECT_EQ(PopUpAt(8), Vec3(8, 0, 16));
    // Ten calls over nine entries wrap once, so entry 1 is next.
    EXPECT_EQ(praise->pos, 1);
}

TEST_F(PraiseFixture, PopUpStaysWhereTheRacerWasWhenItCame) {
    Build(9);
    racer->transform().SetPosition({2, 1, 5});
    praise->TxtCreatorPositive();
    racer->transform().SetPosition({-3, 1, 9});
    // 30 frames, or 0.6 s, let the pop-up play, so one that followed the racer would have left its
    // place by now.
    for (int i = 0; i < 30; ++i) scene->Frame(0.02f);
    EXPECT_EQ(PopUpAt(0), Vec3(2, 1, 5));
}

TEST_F(PraiseFixture, ShortPoolSkipsTheMissingEntriesAndKeepsTheRotation) {
    Build(3);
    std::vector<std::vector<int>> fired;
    for (int log = 0; log < 10; ++log) {
        praise->TxtCreatorPositive();
        fired.push_back(Fired());
        scene->Frame(0.02f);
    }
    // The turn still runs over nine places with a pool of three. Calls four to nine fall on
    // missing entries and fire nothing, and the tenth is back at entry 0.
    const std::vector<std::vector<int>> expected = {{0}, {1}, {2}, {}, {}, {}, {}, {}, {}, {0}};
    EXPECT_EQ(fired, expected);
}

}  // namespace
