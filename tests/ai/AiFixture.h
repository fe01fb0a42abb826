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

inline std::shared_ptr<const platform::AnimatorController> TreeController() {
    using namespace platform;
    AnimatorController c;
    c.name = "Tree";
    c.parameters = {{"Hit", AnimatorParameterType::Trigger, false},
                    {"Respawn", AnimatorParameterType::Trigger, false}};
    AnimatorLayer layer;
    layer.states = {{"stand", "", "idle"}, {"fall", "", "treefall"}};
    racer_parts::AnyState(layer, "Hit", "fall");
    racer_parts::AnyState(layer, "Respawn", "stand");
    c.layers.push_back(layer);
    return std::make_shared<const AnimatorController>(c);
}

/// The parts of a stair the tests look at.
struct StairParts {
    StairHolder* holder = nullptr;
    StairManager* manager = nullptr;
    GameObject* start = nullptr;  // the "Start" volume
};

/// A tiny course in code: a flow controller with a level generator that never builds, a floor, the game's own
/// racers, and trees and stairs made on demand (built by hand: the tests vary their wiring and their size).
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

    /// A tree that racers chop by walking into it, with two holders of `logs` pieces each. Its origin stands
    /// 0.446 above the floor, as the generator places trees.
    TreeSC& ChoppableTree(const Vec3& ground, int floor = 1, int logs = 3) {
        auto& root = scene->CreateObject("Tree");
        root.transform().SetPosition(ground + Vec3(0, 0.446f, 0));
        auto& holder = root.AddComponent<TreeHolder>();
        auto normal = std::make_shared<platform::Material>("Leaves");
        holder.Normal = normal;
        holder.Invisible = std::make_shared<platform::Material>("SeeThrough");
        holder.CutColor = std::make_shared<platform::Material>("Cut");
        holder.none = std::make_shared<platform::Material>("None");

        auto& body = scene->CreateObject("Body", &root.transform());
        platform::RigidBodyDef rb;
        rb.isKinematic = true;
        rb.constraints = platform::Constraints::FreezeAll;
        auto& rg = body.AddComponent<platform::RigidBody>(rb);
        Volume(body, {0.8f, 1.2f, 0.8f}, {0, 0.2f, 0}, true);
        auto& anim = body.AddComponent<platform::Animator>();
        anim.SetController(TreeController());
        auto& tree = body.AddComponent<TreeSC>();
        auto& trunk = scene->CreateObject("Trunk", &body.transform());
        trunk.transform().SetLocalPosition({0, -0.246f, 0});
        holder.TreeMesh = &trunk.AddComponent<platform::MeshRenderer>();
        holder.TreeMesh->SetSharedMaterials({normal, normal});
        auto& top = scene->CreateObject("Top", &body.transform());
        top.transform().SetLocalPosition({0, -0.246f, 0});
        holder.TreeMesh2 = &top.AddComponent<platform::MeshRenderer>();
        holder.TreeMesh2->SetSharedMaterials({normal, normal});
        holder.treeUpside = top;
        holder.treeTrunk = trunk;

        for (int h = 0; h < 2; ++h) {
            auto& ho = scene->CreateObject(h == 0 ? "LogHolder" : "LogHolder2", &root.transform());
            auto& script = ho.AddComponent<LogHolderScript>();
            auto& hanim = ho.AddComponent<platform::Animator>();
            for (int i = 0; i < logs; ++i) {
                LogScript& piece = Piece(ho, {0.4f * static_cast<float>(i) - 0.4f, -0.4f, 0.3f});
                piece.PlayerLog = false;
                piece.gameObject().tag = "Untagged";
                piece.gameObject().SetActive(true);
                script.logs.emplace_back(piece);
            }
            ho.SetActive(false);
            (h == 0 ? tree.LogHolder : tree.LogHolder2) = &script;
            (h == 0 ? tree.LogHolderAnim : tree.LogHolderAnim2) = &hanim;
        }
        tree.rg = &rg;
        tree.anim = &anim;
        tree.treeH = &holder;
        tree.TreeFloor = floor;
        holder.treeSC = &tree;
        gen->TreesOfFloor(floor)->emplace_back(&holder);
        return tree;
    }

    /// A stair of `steps` steps with its foot at local z = -0.7 and its top end one step beyond the top step,
    /// laid out like the game's stair templates (step k: 0.5 deep, 0.2 higher than the one before).
    StairParts Stair(const Vec3& at, int steps) {
        StairParts parts;
        auto& root = scene->CreateObject("Stair");
        root.transform().SetPosition(at);
        parts.holder = &root.AddComponent<StairHolder>();
        parts.manager = &root.AddComponent<StairManager>();
        auto look = std::make_shared<platform::Material>("Stair");
        for (int k = 0; k < steps; ++k) {
            const float fk = static_cast<float>(k);
            const float height = 0.2f + 0.2f * fk;
            auto& visual = scene->CreateObject("Step" + std::to_string(k), &root.transform());
            visual.transform().SetLocalPosition({0, height * 0.5f, 0.1f + 0.5f * fk});
            auto& mesh = visual.AddComponent<platform::MeshRenderer>();
            mesh.SetSharedMaterials({look});
            Volume(visual, {1.2f, height, 0.5f}, Vec3(0), false);
            visual.SetActive(false);
            parts.manager->StairsN.emplace_back(&mesh);
            auto& trigger = scene->CreateObject("StepTrigger" + std::to_string(k), &root.transform());
            trigger.transform().SetLocalPosition({0, 0.7f + 0.2f * fk, 0.1f + 0.5f * fk});
            Volume(trigger, {1.2f, 1, 0.6f}, Vec3(0), true);
            auto& sc = trigger.AddComponent<StairLogSC>();
            sc.StairNr = k;
            sc.StairManager = parts.manager;
        }
        const float top = 0.2f * static_cast<float>(steps);
        const float end = 0.1f + 0.5f * static_cast<float>(steps);
        auto& start = scene->CreateObject("Start", &root.transform());
        start.tag = Enemy::BridgeStartPos;
        start.transform().SetLocalPosition({0, 0.5f, -0.7f});
        Volume(start, {1.6f, 1, 0.4f}, Vec3(0), true);
        parts.start = &start;
        auto& endBridge = scene->CreateObject("EndBridge", &root.transform());
        endBridge.tag = Enemy::BridgeEndPos;
        endBridge.transform().SetLocalPosition({0, top + 0.5f, end});
        Volume(endBridge, {1.6f, 1, 0.4f}, Vec3(0), true);
        parts.holder->StairManager = parts.manager;
        auto anchor = [&](const char* name, const Vec3& local) {
            auto& o = scene->CreateObject(name, &root.transform());
            o.transform().SetLocalPosition(local);
            return Ref<GameObject>(o);
        };
        parts.holder->StairStartPos = anchor("StairStartPos", {0, 0, -0.7f});
        parts.holder->StairEndPos = anchor("StairEndPos", {0, top, end});
        parts.holder->NextFlorPos = anchor("NextFlorPos", {0, top, end - 0.35f});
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
