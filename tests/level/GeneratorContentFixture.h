/*
 * Gives the level tests a complete course built from the game's own templates, driven by
 * difficulty rows that each test writes itself. A test fills a CourseSetup with MakeRow, passes it
 * to Build with a level number, and then inspects the returned generator and the fixture's
 * pointers to the player, screens and water. Those pointers and the generator belong to the
 * current scene, so replacing scene invalidates them until Build runs again. The level number
 * travels through the process-wide store, which the fixture swaps for an in-memory one during each
 * test.
 */
#pragma once
#include "ai/Enemy.h"
#include "common/GameParts.h"
#include "common/ProcessStateGuard.h"
#include "course/StairHolder.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "economy/Shop.h"
#include "economy/SkinHolder.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "level/MapConfig.h"
#include "level/NameHolder.h"
#include "level/NextFloorConfig.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/store/Store.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// A course of the game's own content (maps, floors, trees, racers, stairs and podium copied from the
/// templates the game's generator copies) on a level table of the test's own rows.
struct CourseSetup {
    std::vector<Halvarin::LevelConfig> rows;
};

// A row covers levels from min up to but not including max: MakeRow(0, 5, ...) applies to levels 0
// to 4. Both colours depend on season, so rows of different seasons can be told apart by colour;
// season 3 gives a red of 0.3 in seasonCol and a green of 0.15 in seasonColS.
inline Halvarin::LevelConfig MakeRow(int32_t min, int32_t max, bool third, int32_t enemies, int32_t maxStair,
                                     int32_t logs = 8, bool water = false, int32_t season = 2) {
    Halvarin::LevelConfig::Def d;
    d.minLevel = min;
    d.maxLevel = max;
    d.thirdFloor = third;
    d.enemyAmount = enemies;
    d.maxStairNr = maxStair;
    d.maxLogEnemy = logs;
    d.setWaterDown = water;
    d.season = season;
    d.seasonCol = {0.1f * static_cast<float>(season), 0.2f, 0.3f, 1};
    d.seasonColS = {0.05f, 0.05f * static_cast<float>(season), 0.1f, 1};
    return Halvarin::LevelConfig(d);
}

class CourseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::SetEcho(false);
    }
    void TearDown() override {
        // The scene goes first, so whatever its objects do while being destroyed still meets the
        // test's store and not the restored one.
        scene.reset();
        platform::Store::SetCurrent(std::move(m_previousStore));
    }

    static const content::Content& Content() { return test_common::GameParts::Content(); }

    /// Builds the scene in creation order (flow controller, screens, shop, player, water, generator last) and
    /// lets the generator's creation step run. `level` is stored first unless it is 0.
    LevelGenerator& Build(const CourseSetup& setup, int32_t level) {
        // With 0 the key is left as it is: absent in a fresh store, or holding what the test wrote
        // beforehand.
        if (level != 0) platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
        LevelGenerator* gen = nullptr;
        // The generator's fields are assigned after AddComponent, which works because creation
        // steps are held back until this callback has finished. Run outside such a callback, the
        // generator would start on an empty level table with no templates.
        scene->Build([&](platform::Scene& s) {
            auto& flow = s.CreateObject("GameFlow");
            gm = &flow.AddComponent<GameManager>();
            auto& canvas = s.CreateObject("Canvas");
            ui = &canvas.AddComponent<UIManager>();
            ui->SeasonTxt = &canvas.AddComponent<platform::Label>();
            ui->SeasonCol = &canvas.AddComponent<platform::Image>();
            ui->SeasonColE = &canvas.AddComponent<platform::DropShadow>();
            shop = &s.CreateObject("Shop").AddComponent<Shop>();
            player = &test_common::GameParts::ThePlayer(s, {Content().player.spawn});
            water = &s.CreateObject("Water");
            water->transform().SetLocalPosition({3, 0, 7});
            auto& levelObject = s.CreateObject("Level");
            gen = &levelObject.AddComponent<LevelGenerator>();
            gm->player = player;
            gm->levelGenerator = gen;
            ui->levelGenerator = gen;
            gen->listLevelConfig = setup.rows;
            const content::GameTemplates& templates = test_common::GameParts::Templates();
            gen->Trees = templates.trees;
            gen->Maps = templates.maps;
            gen->Floor2Map = templates.floor2;
            gen->Floor3Map = templates.floor3;
            gen->Enemies = templates.enemies;
            gen->stairs = templates.stairs;
            gen->WinnerPodium = templates.podium;
            gen->Water = water;
        });
        return *gen;
    }

    /// Index of the racer's bridge among the map's floor-1 stairs.
    static int BridgeIndex(const LevelGenerator& gen, const Enemy& en) {
        // Walks the map's children in order and counts the stairs that belong to neither
        // upper-floor list, since those stairs hang under the same map object. If the children are
        // a tree, a floor-1 stair, a floor-2 stair and the racer's bridge, the result is 1. A
        // racer whose bridge is not among them gives -1.
        int i = 0;
        for (platform::GameObject* child : gen.map->transform().children()) {
            auto* s = child->GetComponent<StairHolder>();
            if (!s) continue;
            bool upper = false;
            for (auto& b : gen.BridgeFloor2) upper = upper || b.Get() == s;
            for (auto& b : gen.BridgeFloor3) upper = upper || b.Get() == s;
            if (upper) continue;
            if (s == en.Bridge.Get()) return i;
            ++i;
        }
        return -1;
    }

    std::unique_ptr<platform::Scene> scene = std::make_unique<platform::Scene>();
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
    Shop* shop = nullptr;
    Player* player = nullptr;
    platform::GameObject* water = nullptr;

private:
    std::unique_ptr<platform::Store> m_previousStore;
};
