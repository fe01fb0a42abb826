#pragma once
#include "ai/Detector.h"
#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "common/GameParts.h"
#include "common/ProcessStateGuard.h"
#include "common/RacerParts.h"
#include "content/GameLayers.h"
#include "course/LogHolderScript.h"
#include "course/LogScript.h"
#include "course/StairHolder.h"
#include "course/StairLogSC.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"

#include "platform/anim/Animator.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ai_test {

using platform::GameObject;
using platform::Ref;
using platform::Vec3;

constexpr int kLayerPlayer = content::GameLayers::kPlayer;
constexpr int kLayerAiPlayer = content::GameLayers::kAiPlayer;
constexpr int kLayerInvisible = content::GameLayers::kInvisible;
constexpr float kStep = 0.02f;

using racer_parts::Carry;
using racer_parts::Volume;

/// The parts of a stair the tests look at.
struct StairParts {
    StairHolder* holder = nullptr;
    StairManager* manager = nullptr;
    GameObject* start = nullptr;  // the "Start" volume
};

/// A tiny course in code: a flow controller with a level generator that never builds, a floor, and the game's
/// own racers, trees and stairs made on demand; a bare tree stands in where a racer only needs a target.
class AiTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::SetEcho(false);
        platform::Random::InitState(7);

        auto& flow = scene->CreateObject("GameFlow");
        gm = &flow.AddComponent<GameManager>();
        auto& level = scene->CreateObject("Level");
        level.SetActive(false);  // never builds a course of its own
        gen = &level.AddComponent<LevelGenerator>();
        gm->levelGenerator = gen;
        Ground({0, 0, 10}, {40, 60});
    }

    void TearDown() override {
        scene.reset();
        platform::Store::SetCurrent(std::move(m_previousStore));
    }

    /// A solid slab whose top lies at `top.y`, centred on top.x/top.z, `size` wide (x) and deep (z).
    GameObject& Ground(const Vec3& top, const platform::Vec2& size) {
        auto& g = scene->CreateObject("Ground");
        g.transform().SetPosition({top.x, top.y - 0.5f, top.z});
        platform::BoxColliderDef def;
        def.size = {size.x, 1, size.y};
        g.AddComponent<platform::BoxCollider>(def);
        return g;
    }

    /// A loose log piece that any racer picks up by running into it.
    LogScript& Piece(GameObject& parent, const Vec3& local) {
        return test_common::GameParts::Piece(*scene, &parent.transform(), local, true);
    }

    /// An AI racer of the game's own template standing at `feet`, waiting for the start.
    Enemy& Racer(const Vec3& feet, const std::string& name = "Racer") {
        return test_common::GameParts::Racer(*scene, {name, feet});
    }

    /// The player's racer of the game's own template, standing still at `feet`.
    Player& ThePlayer(const Vec3& feet) {
        Player& pl = test_common::GameParts::ThePlayer(*scene, {feet});
        gm->player = &pl;
        return pl;
    }

    /// A standing tree of the generator's list of `floor`, without a body: enough to be chosen as a target.
    TreeHolder& Tree(const Vec3& at, int floor = 1) {
        auto& o = scene->CreateObject("Tree");
        o.transform().SetPosition(at);
        auto& holder = o.AddComponent<TreeHolder>();
        gen->TreesOfFloor(floor)->emplace_back(&holder);
        return holder;
    }

    /// A tree of the game's own kind `kind` growing from the ground at `ground`, listed on `floor`: racers
    /// chop it by walking into it.
    TreeSC& ChoppableTree(const Vec3& ground, int floor = 1, size_t kind = 0) {
        TreeSC& tree =
            test_common::GameParts::Tree(*scene, {test_common::GameParts::TreeOrigin(ground), kind, floor});
        gen->TreesOfFloor(floor)->emplace_back(tree.treeH.Get());
        return tree;
    }

    /// A stair of the game's own shortest template, its object (and its foot's end) at `at`, its steps
    /// unbuilt.
    StairParts Stair(const Vec3& at) {
        StairManager& manager =
            test_common::GameParts::Stair(*scene, {at, test_common::GameParts::ShortestStair()});
        StairParts parts;
        parts.manager = &manager;
        parts.holder = manager.gameObject().GetComponent<StairHolder>();
        parts.start = &test_common::GameParts::Child(manager.gameObject(), "Start");
        return parts;
    }

    static int PiecesShown(const Enemy& en) {
        int n = 0;
        for (auto& p : en.DropableLogs) n += p->gameObject().activeSelf() ? 1 : 0;
        return n;
    }

    /// Starts the race for a racer: the start button's call, after the first frame.
    void Release(Enemy& en) { en.StartLevel(); }

    /// A racer made and released at once, its start step run first.
    Enemy& Released(const Vec3& at, const std::string& name = "Racer") {
        Enemy& en = Racer(at, name);
        scene->RunStarts();
        en.StartLevel();
        return en;
    }
    /// Released, carrying `logs` and walking towards `to`.
    Enemy& Walking(const std::string& name, const Vec3& from, const Vec3& to, int logs) {
        Enemy& en = Released(from, name);
        Carry(en, logs);
        en.TargetPosition = to;
        return en;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene->Frame(kStep);
    }
    /// Runs up to `seconds`; returns true as soon as `until` holds.
    bool RunUntil(float seconds, const std::function<bool()>& until) {
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            scene->Frame(kStep);
            if (until()) return true;
        }
        return false;
    }
    void Run(float seconds) {
        RunUntil(seconds, [] { return false; });
    }
    double Now() const { return scene->time(); }

    static float Flat(const Vec3& a, const Vec3& b) { return glm::length(Vec3(a.x - b.x, 0, a.z - b.z)); }

    std::unique_ptr<platform::Scene> scene = std::make_unique<platform::Scene>();
    GameManager* gm = nullptr;
    LevelGenerator* gen = nullptr;

private:
    std::unique_ptr<platform::Store> m_previousStore;
};

}  // namespace ai_test
