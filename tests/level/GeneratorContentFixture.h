#pragma once
#include "ai/Enemy.h"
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
#include "platform/render/MeshRenderer.h"
#include "platform/store/Store.h"
#include "platform/ui/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

/// The smallest course content that shows the generator's rules: tiny templates built in code.
struct CourseSetup {
    std::vector<Halvarin::LevelConfig> rows;
    int mapStairs = 3;  // floor-1 stairs, at x = 0, 2, 4 ... and z = 10
    int mapTrees = 4;
    int floor2Stairs = 2;
    int floor2Trees = 3;
    int floor3Stairs = 1;
    int floor3Trees = 2;
    int racerTemplates = 5;
    int stairTemplates = 5;  // template t has t + 2 steps
};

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
        scene.reset();
        platform::Store::SetCurrent(std::move(m_previousStore));
    }

    static platform::Template Tree(int kind) {
        return [kind](platform::Scene& s) -> platform::GameObject& {
            auto& root = s.CreateObject("Tree" + std::to_string(kind));
            auto& holder = root.AddComponent<TreeHolder>();
            auto& body = s.CreateObject("Body", &root.transform());
            holder.treeSC = &body.AddComponent<TreeSC>();
            return root;
        };
    }

    static platform::Template Stair(int index, int steps) {
        return [index, steps](platform::Scene& s) -> platform::GameObject& {
            auto& root = s.CreateObject("Stair" + std::to_string(index));
            auto& holder = root.AddComponent<StairHolder>();
            auto& manager = root.AddComponent<StairManager>();
            for (int k = 0; k < steps; ++k) {
                auto& step = s.CreateObject("Step", &root.transform());
                step.transform().SetLocalPosition(
                    {0, 0.2f * static_cast<float>(k + 1), 0.5f + 0.5f * static_cast<float>(k)});
                manager.StairsN.emplace_back(&step.AddComponent<platform::MeshRenderer>());
                step.SetActive(false);
            }
            holder.StairManager = &manager;
            auto& next = s.CreateObject("Next", &root.transform());
            next.transform().SetLocalPosition(
                {0, 0.2f * static_cast<float>(steps), 0.5f * static_cast<float>(steps) + 0.5f});
            holder.NextFlorPos = next;
            holder.StairStartPos = s.CreateObject("StartPos", &root.transform());
            holder.StairEndPos = s.CreateObject("EndPos", &root.transform());
            return root;
        };
    }

    static platform::Template Map(const CourseSetup& setup) {
        return [setup](platform::Scene& s) -> platform::GameObject& {
            auto& root = s.CreateObject("Map");
            auto& cfg = root.AddComponent<MapConfig>();
            for (int i = 0; i < setup.mapTrees; ++i)
                cfg.TreeSpawnPos.push_back({static_cast<float>(i), 9.0f, 2.0f + static_cast<float>(i)});
            for (int i = 0; i < 6; ++i) cfg.EnemySpawnPos.push_back({static_cast<float>(i) - 3, 0.4f, -1});
            for (int i = 0; i < setup.mapStairs; ++i)
                cfg.StairSpawnPos.push_back({2.0f * static_cast<float>(i), 0.4f, 10});
            return root;
        };
    }

    static platform::Template Floor(int nr, int trees, int stairs) {
        return [=](platform::Scene& s) -> platform::GameObject& {
            auto& root = s.CreateObject("Floor" + std::to_string(nr));
            root.transform().SetLocalPosition({1.5f, -7, -7});  // y and z follow the anchor; x stays
            auto& cfg = root.AddComponent<NextFloorConfig>();
            cfg.FloorNr = nr;
            for (int i = 0; i < trees; ++i) {
                auto& p = s.CreateObject("TreePoint", &root.transform());
                p.transform().SetLocalPosition({static_cast<float>(i), 0, 2.0f + static_cast<float>(i)});
                cfg.TreeSpawnFloor2Pos.emplace_back(p);
            }
            for (int i = 0; i < stairs; ++i) {
                auto& p = s.CreateObject("StairPoint", &root.transform());
                p.transform().SetLocalPosition({2.0f * static_cast<float>(i), 0, 8});
                cfg.StairSpawnFloor2Pos.emplace_back(p);
            }
            return root;
        };
    }

    static platform::Template Racer(int k) {
        return [k](platform::Scene& s) -> platform::GameObject& {
            auto& root = s.CreateObject("Racer" + std::to_string(k));
            auto& en = root.AddComponent<Enemy>();
            auto& tag = s.CreateObject("Tag", &root.transform());
            en.nameH = &tag.AddComponent<NameHolder>();
            return root;
        };
    }

    static platform::GameObject& Podium(platform::Scene& s) {
        auto& root = s.CreateObject("Podium");
        root.AddComponent<FinishSC>();
        return root;
    }

    /// Builds the scene in creation order (flow controller, screens, shop, player, water, generator last) and
    /// lets the generator's creation step run. `level` is stored first unless it is 0.
    LevelGenerator& Build(const CourseSetup& setup, int32_t level) {
        if (level != 0) platform::Store::Current().SetInt(GameManager::SAVED_LEVEL, level);
        LevelGenerator* gen = nullptr;
        scene->Build([&](platform::Scene& s) {
            auto& flow = s.CreateObject("GameFlow");
            gm = &flow.AddComponent<GameManager>();
            auto& canvas = s.CreateObject("Canvas");
            ui = &canvas.AddComponent<UIManager>();
            ui->SeasonTxt = &canvas.AddComponent<platform::Label>();
            ui->SeasonCol = &canvas.AddComponent<platform::Image>();
            ui->SeasonColE = &canvas.AddComponent<platform::DropShadow>();
            shop = &s.CreateObject("Shop").AddComponent<Shop>();
            auto& playerObject = s.CreateObject("Player");
            player = &playerObject.AddComponent<Player>();
            water = &s.CreateObject("Water");
            water->transform().SetLocalPosition({3, 0, 7});
            auto& levelObject = s.CreateObject("Level");
            gen = &levelObject.AddComponent<LevelGenerator>();
            gm->player = player;
            gm->levelGenerator = gen;
            ui->levelGenerator = gen;
            gen->listLevelConfig = setup.rows;
            for (int t = 0; t < 3; ++t) gen->Trees.push_back(Tree(t));
            gen->Maps = {Map(setup)};
            gen->Floor2Map = {Floor(2, setup.floor2Trees, setup.floor2Stairs)};
            gen->Floor3Map = {Floor(3, setup.floor3Trees, setup.floor3Stairs)};
            for (int k = 0; k < setup.racerTemplates; ++k) gen->Enemies.push_back(Racer(k));
            for (int t = 0; t < setup.stairTemplates; ++t) gen->stairs.push_back(Stair(t, t + 2));
            gen->WinnerPodium = Podium;
            gen->Water = water;
        });
        return *gen;
    }

    /// Index of the racer's bridge among the map's floor-1 stairs.
    static int BridgeIndex(const LevelGenerator& gen, const Enemy& en) {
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
