#pragma once
#include "common/ProcessStateGuard.h"
#include "ai/Detector.h"
#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "common/RacerParts.h"
#include "content/GameLayers.h"
#include "course/LogScript.h"
#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/CameraFollow.h"
#include "presentation/TextHolder2.h"

#include "platform/anim/Animator.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/Joystick.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace player_test {

using namespace platform;

constexpr int kLayerPlayer = content::GameLayers::kPlayer;
constexpr int kLayerAiPlayer = content::GameLayers::kAiPlayer;
constexpr int kLayerInvisible = content::GameLayers::kInvisible;
constexpr float kFrame = 0.02f;

/// Records the tags of the volumes that enter its own trigger volume.
class VolumeProbe : public Component {
public:
    std::vector<std::string> entered;
    /// Entries of the player's contact volume.
    int PlayerEntries() const {
        return static_cast<int>(std::count(entered.begin(), entered.end(), "PlCol"));
    }
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().tag); }
};

using racer_parts::PopUpController;
using racer_parts::RacerBody;
using racer_parts::RacerController;

/// Scatters the pieces "Log0".."LogN" from the racer's back to a ring of radius 2 within 0.06 s.
inline std::shared_ptr<const AnimatorController> ScatterController(int pieces) {
    auto c = std::make_shared<AnimatorController>();
    c->name = "TestScatter";
    AnimationClip clip;
    clip.name = "scatter";
    for (int i = 0; i < pieces; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(pieces);
        clip.tracks.push_back(
            {"Log" + std::to_string(i),
             AnimatedProperty::LocalPosition,
             {{0, Vec3(0, 0.8f, 0)}, {0.06f, Vec3(std::cos(a) * 2, 0.05f, std::sin(a) * 2)}}});
    }
    c->clips.push_back(clip);
    AnimatorLayer layer;
    layer.states = {{"scatter", "scatter", ""}};
    c->layers.push_back(layer);
    return c;
}

/// What the finish needs of an AI racer: body, contact volume, axe, stack, drop set and animations.
struct EnemyParts {
    Enemy* en = nullptr;
    GameObject* root = nullptr;
};

/// The player's racer standing on a large floor, with the flow controller, the follow camera, the praise
/// pop-ups, the podium and a level generator that holds the AI racers but never builds.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = Store::SetCurrent(Store::OpenInMemory());
        Log::SetEcho(false);
        Random::InitState(11);
    }
    void TearDown() override {
        scene.reset();
        Store::SetCurrent(std::move(m_previousStore));
    }

    /// Builds the scene; `enemyFloors` gives one AI racer per entry, standing in a row at z = 5.
    void Build(std::vector<int> enemyFloors = {}, bool finishIsBool = false) {
        scene->Build([&](Scene& s) {
            GameObject& flow = s.CreateObject("GameFlow");
            gm = &flow.AddComponent<GameManager>();

            GameObject& level = s.CreateObject("Level");
            level.SetActive(false);  // holds the racers' list; never builds a course
            gen = &level.AddComponent<LevelGenerator>();
            gm->levelGenerator = gen;

            GameObject& ground = s.CreateObject("Ground");
            ground.transform().SetPosition({0, -0.5f, 20});
            ground.AddComponent<BoxCollider>(BoxColliderDef{Vec3(60, 1, 120), Vec3(0), false});

            BuildRacer(s, finishIsBool);
            gm->player = pl;

            GameObject& camera = s.CreateObject("Camera");
            camera.transform().SetPosition({0, 2.2f, -3.2f});
            follow = &camera.AddComponent<CameraFollow>();
            follow->target = racer;
            follow->offset = {0, 2.2f, -3.2f};
            pl->cam = follow;

            GameObject& podium = s.CreateObject("Podium");
            finish = &podium.AddComponent<FinishSC>();
            rank[0] = &Node(s, "Rank1", {0, 0, 40}, &podium.transform());
            rank[1] = &Node(s, "Rank2", {-1.5f, 0, 40}, &podium.transform());
            rank[2] = &Node(s, "Rank3", {1.5f, 0, 40}, &podium.transform());
            finish->Rank1Pos = rank[0];
            finish->Rank2Pos = rank[1];
            finish->Rank3Pos = rank[2];

            GameObject& praiseHost = s.CreateObject("Praise");
            praise = &praiseHost.AddComponent<TextHolder2>();
            praise->playerSC = pl;
            for (int i = 0; i < 9; ++i) {
                GameObject& popUp = Node(s, "PopUp" + std::to_string(i), {0, -5, 0}, &praiseHost.transform());
                auto& a = popUp.AddComponent<Animator>();
                a.SetController(PopUpController());
                praise->PositvePts.emplace_back(a);
            }

            for (size_t k = 0; k < enemyFloors.size(); ++k) {
                EnemyParts e = BuildEnemy(s, "Racer" + std::to_string(k),
                                          {-6 + 3.0f * static_cast<float>(k), 0, 5}, enemyFloors[k]);
                enemies.push_back(e);
                gen->SpawnedEnemies.emplace_back(e.en);
            }
        });
        Frame();  // start steps
    }

    void BuildRacer(Scene& s, bool finishIsBool) {
        racer = &s.CreateObject("PlayerRacer");
        racer->layer = kLayerPlayer;
        pl = &racer->AddComponent<Player>();
        racer->AddComponent<CharacterBody>(RacerBody());
        auto& a = racer->AddComponent<Animator>();
        a.SetController(RacerController(finishIsBool));
        pl->anim = &a;
        pl->Joy = &stick;
        pl->LevelGenerator = gen;
        pl->DefPlayerMat = std::make_shared<Material>("PlayerColour");

        GameObject& contact = Node(s, "Contact", Vec3(0), &racer->transform());
        contact.tag = "PlCol";
        contact.layer = kLayerPlayer;
        pl->PlayerCollider =
            &contact.AddComponent<BoxCollider>(BoxColliderDef{Vec3(0.6f, 1, 0.6f), {0, 0.5f, 0}, true});

        GameObject& stack = Node(s, "Stack", Vec3(0), &racer->transform());
        racer_parts::StackSlots(s, &stack.transform(), *pl, 61, {0, 0.6f, -0.3f}, 0.1f);
        AddDropSet(s, *racer, *pl);

        pl->Axe = Node(s, "Axe", {0.3f, 0.6f, 0.2f}, &racer->transform());
        auto effect = [&](const char* name, bool loop) -> ParticleSystem& {
            auto& p = Node(s, name, Vec3(0), &racer->transform()).AddComponent<ParticleSystem>();
            p.loop = loop;
            return p;
        };
        pl->TreeHit1 = &effect("TreeHit1", false);
        pl->VictoryParticle = &effect("VictoryParticle", false);
        pl->FireworkParticle = &effect("FireworkParticle", true);
    }

    EnemyParts BuildEnemy(Scene& s, const std::string& name, const Vec3& at, int floor) {
        GameObject& root = s.CreateObject(name);
        root.layer = kLayerAiPlayer;
        root.transform().SetPosition(at);
        auto& en = root.AddComponent<Enemy>();
        en.Floor = floor;
        root.AddComponent<CharacterBody>(RacerBody());
        auto& a = root.AddComponent<Animator>();
        a.SetController(RacerController());
        en.anim = &a;
        en.LevelGenerator = gen;
        en.player = pl;
        en.DefPlayerMat = std::make_shared<Material>(name + "Colour");

        GameObject& contact = Node(s, "Contact", Vec3(0), &root.transform());
        contact.tag = Enemy::EnemyCol;
        contact.layer = kLayerAiPlayer;
        en.EnCollider =
            &contact.AddComponent<BoxCollider>(BoxColliderDef{Vec3(0.6f, 1, 0.6f), {0, 0.5f, 0}, true});
        contact.AddComponent<Redirecter>().enemy = &en;
        GameObject& detector = Node(s, "Detector", Vec3(0), &root.transform());
        detector.layer = kLayerAiPlayer;
        en.DetectorCol = &detector.AddComponent<BoxCollider>(BoxColliderDef{Vec3(1), {0, 0.5f, 0}, true});
        detector.AddComponent<Detector>().en = &en;

        racer_parts::StackSlots(s, &root.transform(), en, 22, {0, 0.6f, -0.3f}, 0.1f);
        AddDropSet(s, root, en);
        en.Axe = Node(s, "Axe", {0.3f, 0.6f, 0.2f}, &root.transform());
        return {&en, &root};
    }

    static GameObject& Node(Scene& s, const std::string& name, const Vec3& local, Transform* parent) {
        GameObject& o = s.CreateObject(name, parent);
        o.transform().SetLocalPosition(local);
        return o;
    }

    static LogScript& Piece(Scene& s, GameObject& holder, int i) {
        return racer_parts::LoosePiece(s, &holder.transform(), "Log" + std::to_string(i), {0, 0.8f, 0});
    }

    /// The drop set of 20 pieces that scatter from the racer's back.
    template <class Racer>
    static void AddDropSet(Scene& s, GameObject& root, Racer& racer) {
        GameObject& holder = Node(s, "DropSet", Vec3(0), &root.transform());
        racer_parts::DropSet(holder, racer, ScatterController(20));
        for (int i = 0; i < 20; ++i) racer.DropableLogs.emplace_back(Piece(s, holder, i));
    }

    /// A still trigger volume around `at` that records who enters it.
    VolumeProbe& Probe(const Vec3& at, const Vec3& size = Vec3(2)) {
        GameObject& o = scene->CreateObject("Probe");
        o.transform().SetPosition(at);
        o.AddComponent<BoxCollider>(BoxColliderDef{size, {0, 0.5f, 0}, true});
        return o.AddComponent<VolumeProbe>();
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) scene->Frame(kFrame);
    }
    /// Plays on for about `seconds` of game time.
    void Elapse(float seconds) { Frame(static_cast<int>(std::lround(seconds / kFrame))); }

    void GiveLogs(int n) {
        for (int i = 0; i < n; ++i) pl->AddTreeLog();
    }
    int ShownSlots() const {
        return static_cast<int>(std::count_if(pl->TreeLogs.begin(), pl->TreeLogs.end(),
                                              [](const Ref<GameObject>& s) { return s->activeSelf(); }));
    }
    int ShownPieces() const {
        return static_cast<int>(
            std::count_if(pl->DropableLogs.begin(), pl->DropableLogs.end(),
                          [](const Ref<LogScript>& p) { return p->gameObject().activeSelf(); }));
    }
    int Pulses(HapticPattern pattern) const {
        const auto& r = Haptics::Recorded();
        return static_cast<int>(std::count(r.begin(), r.end(), pattern));
    }
    std::string State() const { return std::string(pl->anim->GetCurrentStateName()); }
    static Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }
    Vec3 RacerAt() const { return racer->transform().position(); }

    Joystick stick;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    GameManager* gm = nullptr;
    LevelGenerator* gen = nullptr;
    GameObject* racer = nullptr;
    Player* pl = nullptr;
    CameraFollow* follow = nullptr;
    FinishSC* finish = nullptr;
    TextHolder2* praise = nullptr;
    GameObject* rank[3] = {};
    std::vector<EnemyParts> enemies;

private:
    std::unique_ptr<Store> m_previousStore;
};

}  // namespace player_test
