#include "ai/Enemy.h"
#include "app/Race.h"
#include "common/ProcessStateGuard.h"
#include "content/GameContent.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "level/NameHolder.h"
#include "player/FinishSC.h"
#include "player/Player.h"

#include "platform/core/Scene.h"
#include "platform/physics/CharacterBody.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

using namespace platform;

namespace {

/// Falling this far below where a racer last stood is leaving the course: more than any step down a stair.
constexpr float kOffTheCourse = 1.5f;
/// The shortest knock-down of an AI racer: the stand-up's waits of 0.1 s, 2 s at least and 0.1 s.
constexpr double kShortestDown = 2.2;

/// What the races of one band of levels showed, over every racer.
struct Counts {
    int races = 0;
    int leftTheCourse = 0;      // fell below the floor it stood on
    int recoveries = 0;         // put back by a fall recovery
    int stalls = 0;             // AI racers standing still for more than 2 s with somewhere to go
    int shortStandUps = 0;      // a stand-up ending sooner than kShortestDown after the latest knock-down
    int incompletePodiums = 0;  // a finished race with a podium place left empty that a racer could fill
    int leftTheirPlace = 0;     // a racer placed at the finish that stands elsewhere at the game over
    int unfinished = 0;
};

/// One racer as the watch follows it.
struct Watched {
    std::string name;
    Ref<GameObject> object;
    Ref<CharacterBody> body;
    Ref<Enemy> enemy;  // none for the player
    float footing = 0;
    bool hasFooting = false;
    bool wasDown = false;
    bool off = false;
    Vec3 atFinish{0};
};

struct BandCase {
    const char* name;
    bool autopilot;
    int first, last;
};

void PrintTo(const BandCase& c, std::ostream* os) {
    *os << c.name;
}

class RaceIntegrity : public ::testing::TestWithParam<BandCase> {};

// Whole races on every level of the band, with the autopilot at the joystick or with the AI racers alone.
// Every racer stays on the course, nobody needs putting back, no AI racer stalls, every knock-down lasts its
// time and every podium that has racers to fill it is full until the game over. The counts are printed, so
// that a regression shows its size.
TEST_P(RaceIntegrity, EveryRacerStaysOnTheCourseAndEveryPodiumHolds) {
    const BandCase& band = GetParam();
    auto previousStore = Store::SetCurrent(Store::OpenInMemory());
    auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    Counts n;
    for (int level = band.first; level <= band.last; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
        Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);

        std::vector<Watched> racers;
        int framesSinceFinish = -1;  // the placings take effect at the physics step after the finish
        app::RaceSetup setup;
        setup.idlePlayer = !band.autopilot;
        setup.watch = [&](Scene& s) {
            if (racers.empty()) {
                GameManager* gm = GameManager::Instance();
                racers.push_back({"player",
                                  &gm->player->gameObject(),
                                  gm->player->gameObject().GetComponent<CharacterBody>(),
                                  {}});
                for (auto& e : gm->LevelGenerator()->SpawnedEnemies)
                    racers.push_back({e->nameH ? e->nameH->NameString : e->gameObject().name,
                                      &e->gameObject(), e->gameObject().GetComponent<CharacterBody>(), e});
            }
            FinishSC* finish = FinishSC::Instance();
            if (framesSinceFinish >= 0 || (finish && finish->AlreadyWon)) ++framesSinceFinish;
            const bool justFinished = framesSinceFinish == 2;
            for (Watched& w : racers) {
                GameObject* o = w.object.Get();
                CharacterBody* body = w.body.Get();
                if (!o || !body) continue;
                const Vec3 p = o->transform().position();
                if (justFinished) w.atFinish = p;
                if (body->isGrounded()) {
                    w.footing = p.y;
                    w.hasFooting = true;
                }
                if (w.hasFooting && p.y < w.footing - kOffTheCourse && !w.off) {
                    w.off = true;
                    ++n.leftTheCourse;
                    ADD_FAILURE() << w.name << " left the course at (" << p.x << ", " << p.y << ", " << p.z
                                  << ")";
                }
                if (Enemy* e = w.enemy.Get()) {
                    if (w.wasDown && !e->AlreadyDown &&
                        s.time() - e->LastKnockDownTime() < kShortestDown - 1e-6) {
                        ++n.shortStandUps;
                        ADD_FAILURE() << w.name << " stood up " << s.time() - e->LastKnockDownTime()
                                      << " s after its latest knock-down";
                    }
                    w.wasDown = e->AlreadyDown;
                }
            }
        };
        const app::RaceResult result = app::PlayRace(scene, setup);
        ++n.races;
        if (!result.finished) {
            ++n.unfinished;
            ADD_FAILURE() << "the race did not finish";
            continue;
        }
        const auto& j = result.json;
        const int falls = j["player"]["falls"].get<int>();
        n.recoveries += falls;
        EXPECT_EQ(j["player"]["stalls"].get<int>(), 0);
        for (const auto& r : j["racers"]) {
            n.recoveries += r["falls"].get<int>();
            n.stalls += r["stalls"].get<int>();
            EXPECT_EQ(r["falls"].get<int>(), 0) << r["name"];
            EXPECT_EQ(r["stalls"].get<int>(), 0) << r["name"];
        }
        EXPECT_EQ(falls, 0) << "the player";
        const size_t places = std::min<size_t>(3, 1 + j["racers"].size());
        if (j["podium"].size() < places) {
            ++n.incompletePodiums;
            ADD_FAILURE() << "podium " << j["podium"].dump() << " of " << places << " places";
        }
        // Whoever the finish placed still stands on its place.
        for (const Watched& w : racers) {
            GameObject* o = w.object.Get();
            if (!o || std::find(j["podium"].begin(), j["podium"].end(), w.name) == j["podium"].end())
                continue;
            const Vec3 p = o->transform().position();
            if (glm::length(Vec2(p.x - w.atFinish.x, p.z - w.atFinish.z)) > 0.05f) {
                ++n.leftTheirPlace;
                ADD_FAILURE() << w.name << " left its podium place at (" << w.atFinish.x << ", "
                              << w.atFinish.y << ", " << w.atFinish.z << ") to (" << p.x << ", " << p.y
                              << ", " << p.z << ")";
            }
        }
    }
    std::printf(
        "[ counts   ] levels %d-%d %s: races %d, left the course %d, recoveries %d, stalls %d, short "
        "stand-ups %d, incomplete podiums %d, left their place %d, unfinished %d\n",
        band.first, band.last, band.autopilot ? "with the autopilot" : "AI racers alone", n.races,
        n.leftTheCourse, n.recoveries, n.stalls, n.shortStandUps, n.incompletePodiums, n.leftTheirPlace,
        n.unfinished);
    Store::SetCurrent(std::move(previousStore));
}

INSTANTIATE_TEST_SUITE_P(Levels, RaceIntegrity,
                         ::testing::Values(BandCase{"Autopilot1to50", true, 1, 50},
                                           BandCase{"Autopilot51to100", true, 51, 100},
                                           BandCase{"Autopilot101to150", true, 101, 150},
                                           BandCase{"Autopilot151to200", true, 151, 200},
                                           BandCase{"AiAlone1to50", false, 1, 50},
                                           BandCase{"AiAlone51to100", false, 51, 100},
                                           BandCase{"AiAlone101to150", false, 101, 150},
                                           BandCase{"AiAlone151to200", false, 151, 200}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
