#include "ai/Enemy.h"
#include "app/Autopilot.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/core/Scene.h"
#include "platform/input/Joystick.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr double kStuckLimit = 60;  // game seconds without progress outside a knock-down
constexpr double kRaceLimit = 600;

/// What counts as getting on: a log gained or spent, a tree chopped, a floor climbed, or a walk away from
/// where the racer last got on.
struct Watch {
    Ref<Enemy> racer;
    RunStats stats;
    int floor = 1;
    Vec3 at{0};
    double since = 0;
    double worst = 0;
};

bool SameStats(const RunStats& a, const RunStats& b) {
    return a.logsCollected == b.logsCollected && a.logsSpent == b.logsSpent &&
           a.treesChopped == b.treesChopped;
}

}  // namespace

// Races with the autopilot, and races the AI racers run alone while the player's racer stands at the start
// (longer races, where a racer that gets stuck has all the time to show it).
class RaceProgress : public ::testing::TestWithParam<bool> {};

TEST_P(RaceProgress, NoAiRacerStaysStuckAndEveryRaceEnds) {
    const bool withPilot = GetParam();
    auto previousStore = Store::SetCurrent(Store::OpenInMemory());
    auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    for (int level = 1; level <= 40; ++level) {
        SCOPED_TRACE(level);
        Store::Current().SetInt("Halvarin_SAVED_LEVEL", level);
        Scene scene;
        Joystick joystick;
        Joystick::SetCurrent(&joystick);
        app::Autopilot pilot(joystick);
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);
        if (withPilot) scene.beforeFixedStep = [&] { pilot.Step(scene); };
        scene.Frame(0.02f);
        Singleton<UIManager>::Instance()->StartGame();
        GameManager* gm = Singleton<GameManager>::Instance();
        std::vector<Watch> watches;
        for (auto& e : gm->levelGenerator->SpawnedEnemies)
            watches.push_back({e, e->stats, e->Floor, e->transform().position(), 0, 0});

        double start = scene.time();
        while (!gm->isGameOver && !gm->player->Ended && scene.time() - start < kRaceLimit) {
            scene.Frame(0.02f);
            double now = scene.time();
            for (Watch& w : watches) {
                Enemy* e = w.racer.Get();
                if (!e) continue;
                Vec3 p = e->transform().position();
                bool gotOn =
                    !SameStats(w.stats, e->stats) || w.floor != e->Floor || glm::length(p - w.at) > 2.0f;
                if (gotOn || e->AlreadyDown) {
                    w.stats = e->stats;
                    w.floor = e->Floor;
                    w.at = p;
                    w.since = now;
                }
                w.worst = std::max(w.worst, now - w.since);
            }
        }
        Joystick::SetCurrent(nullptr);
        EXPECT_TRUE(gm->player->Ended) << "the race ends within " << kRaceLimit << " s";
        for (const Watch& w : watches)
            EXPECT_LT(w.worst, kStuckLimit)
                << (w.racer ? w.racer->gameObject().name : "?") << " got nowhere for " << w.worst << " s";
    }
    Store::SetCurrent(std::move(previousStore));
}

INSTANTIATE_TEST_SUITE_P(Races, RaceProgress, ::testing::Values(true, false), [](const auto& testInfo) {
    return testInfo.param ? "WithAutopilot" : "AiRacersAlone";
});
