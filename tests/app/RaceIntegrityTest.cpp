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
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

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

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

/// Whole races on the given levels, with the autopilot at the joystick or with the AI racers alone: every
/// racer stays on the course, nobody needs putting back, no AI racer stalls, every knock-down lasts its time
/// and every podium that has racers to fill it is full until the game over. Each fault is reported as a
/// failure of the calling test and counted.
Counts PlayLevels(const std::shared_ptr<const content::Content>& content, bool autopilot,
                  const std::vector<int>& levels) {
    auto previousStore = Store::SetCurrent(Store::OpenInMemory());
    Counts n;
    for (int level : levels) {
        SCOPED_TRACE("level " + std::to_string(level));
        Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
        Scene scene;
        content::RegisterGameScene(scene, content);
        scene.LoadScene(content::kGameScene);

        std::vector<Watched> racers;
        int framesSinceFinish = -1;  // the placings take effect at the physics step after the finish
        app::RaceSetup setup;
        setup.idlePlayer = !autopilot;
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
    Store::SetCurrent(std::move(previousStore));
    return n;
}

void PrintCounts(const std::string& what, bool autopilot, const Counts& n) {
    std::printf(
        "[ counts   ] %s %s: races %d, left the course %d, recoveries %d, stalls %d, short stand-ups %d, "
        "incomplete podiums %d, left their place %d, unfinished %d\n",
        what.c_str(), autopilot ? "with the autopilot" : "AI racers alone", n.races, n.leftTheCourse,
        n.recoveries, n.stalls, n.shortStandUps, n.incompletePodiums, n.leftTheirPlace, n.unfinished);
}

std::shared_ptr<const content::Content> GameContent() {
    static const auto content =
        std::make_shared<const content::Content>(content::LoadContent(content::DefaultContentDir()));
    return content;
}

class RaceIntegrity : public ::testing::TestWithParam<BandCase> {};

// Every level of the band in turn, as the game's rows give them.
TEST_P(RaceIntegrity, EveryRacerStaysOnTheCourseAndEveryPodiumHolds) {
    const BandCase& band = GetParam();
    std::vector<int> levels;
    for (int level = band.first; level <= band.last; ++level) levels.push_back(level);
    PrintCounts("levels " + std::to_string(band.first) + "-" + std::to_string(band.last), band.autopilot,
                PlayLevels(GameContent(), band.autopilot, levels));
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

/// One racer count, floor layouts, stair range and log limit a row of the difficulty table can hold.
struct RowCase {
    Halvarin::LevelConfig row;
    std::vector<int> levels;
    bool autopilot = true;
    bool sweep = false;  // played with `row` as the table's only row, instead of on the game's own table
};

std::string RowName(const Halvarin::LevelConfig& r) {
    return "map" + std::to_string(r.MapNr()) + "_floor2_" + std::to_string(r.MaxFloor2MapNr()) + "_floor3_" +
           (r.ThirdFloor() ? std::to_string(r.MaxFloor3MapNr()) : std::string("none")) + "_stairs" +
           std::to_string(r.MaxStairNr()) + "_racers" + std::to_string(r.EnemyAmount()) + "_logs" +
           std::to_string(r.MaxLogEnemy()) + (r.SetWaterDown() ? "_waterDown" : "");
}

void PrintTo(const RowCase& c, std::ostream* os) {
    *os << RowName(c.row) << (c.autopilot ? " with the autopilot" : " AI racers alone");
}

/// The rows of the game's table that differ in what the course and its racers are made of, each with the
/// first and the last level it covers.
std::vector<RowCase> DistinctRowsOfTheTable() {
    std::vector<RowCase> out;
    std::set<std::string> seen;
    for (const Halvarin::LevelConfig& r : GameContent()->levels) {
        const int first = std::max(1, r.MinLevel()), last = r.MaxLevel() - 1;
        if (last < first) continue;
        const std::string name = RowName(r);
        if (!seen.insert(name).second) {
            for (RowCase& c : out)
                if (RowName(c.row) == name && c.levels.size() < 4) c.levels.push_back(first);
            continue;
        }
        for (bool autopilot : {true, false})
            out.push_back(
                {r, last > first ? std::vector<int>{first, last} : std::vector<int>{first}, autopilot});
    }
    return out;
}

/// Every combination the loader lets a row hold: each first-floor map, floor-2 layout, floor-3 layout (or
/// none), stair range and racer count, at a spread of log limits, on four levels from the one STACKWOOD_SWEEP
/// names in the environment (nothing when it is not set): some thousands of races.
std::vector<RowCase> EveryCombinationOfTheTables() {
    std::vector<RowCase> out;
    const char* sweep = std::getenv("STACKWOOD_SWEEP");
    if (!sweep) return out;
    const int first = std::max(1, std::atoi(sweep));
    const content::Content& c = *GameContent();
    for (int map = 0; map < static_cast<int>(c.maps.size()); ++map)
        for (int f2 = 0; f2 < static_cast<int>(c.floor2.size()); ++f2)
            for (int f3 = -1; f3 < static_cast<int>(c.floor3.size()); ++f3)
                for (int stairs = 3; stairs <= static_cast<int>(c.stairs.size()); ++stairs)
                    for (int racers = stairs; racers <= 5; ++racers)
                        for (int logs : {3, 6, 9, 12, 15, 20})
                            for (bool autopilot : {true, false}) {
                                Halvarin::LevelConfig::Def r;
                                r.season = 1;
                                r.minLevel = 0;
                                r.maxLevel = std::numeric_limits<int32_t>::max();
                                r.mapNr = map;
                                r.maxFloor2MapNr = f2;
                                r.thirdFloor = f3 >= 0;
                                r.maxFloor3MapNr = std::max(f3, 0);
                                r.maxStairNr = stairs;
                                r.enemyAmount = racers;
                                r.maxLogEnemy = logs;
                                out.push_back({Halvarin::LevelConfig(r),
                                               {first, first + 1, first + 2, first + 3},
                                               autopilot,
                                               true});
                            }
    return out;
}

/// The game's content with `row` as the only row of its difficulty table.
std::shared_ptr<const content::Content> WithOnlyRow(const Halvarin::LevelConfig& row) {
    auto c = std::make_shared<content::Content>(*GameContent());
    c->levels = {row};
    return c;
}

class RaceIntegrityRows : public ::testing::TestWithParam<RowCase> {};

// A few levels of each distinct row of the game's table (its first and last, and the first of each row
// repeating it), on the course that row builds: a tuning change that
// brings in a combination with a hole or a trap fails here.
TEST_P(RaceIntegrityRows, EveryRacerStaysOnTheCourseAndEveryPodiumHolds) {
    const RowCase& c = GetParam();
    PrintCounts(RowName(c.row), c.autopilot,
                PlayLevels(c.sweep ? WithOnlyRow(c.row) : GameContent(), c.autopilot, c.levels));
}

INSTANTIATE_TEST_SUITE_P(Table, RaceIntegrityRows, ::testing::ValuesIn(DistinctRowsOfTheTable()),
                         [](const auto& testInfo) {
                             return RowName(testInfo.param.row) +
                                    (testInfo.param.autopilot ? "_autopilot" : "_aiAlone");
                         });

// Every combination the tables allow, four levels each, for a maintainer to run after a change to the maps,
// floors, stairs or the racers' rules: STACKWOOD_SWEEP=101 build/test_app --gtest_filter='Sweep/*', in
// parallel with GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX.
INSTANTIATE_TEST_SUITE_P(Sweep, RaceIntegrityRows, ::testing::ValuesIn(EveryCombinationOfTheTables()),
                         [](const auto& testInfo) {
                             return RowName(testInfo.param.row) +
                                    (testInfo.param.autopilot ? "_autopilot" : "_aiAlone");
                         });

}  // namespace
