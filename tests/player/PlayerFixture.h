/*
 * Builds a small playable scene for the player tests and gives them helpers to drive and observe
 * it. A test calls Build once, which creates the objects, links them through plain pointers and
 * plays one frame so that start steps have run; from then on the test sets the stick, calls
 * methods on the player and moves time on with Frame or Elapse. The Shown, Pulses, State and
 * RacerAt helpers read results back. The fixture swaps in an in-memory store for each test and
 * puts the previous one back afterwards.
 */
#pragma once
#include "ai/Detector.h"
#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "common/GameParts.h"
#include "common/ProcessStateGuard.h"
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
// Length of one simulated frame in seconds, so 50 frames make one second of game time.
constexpr float kFrame = 0.02f;

/// Records the tags of the volumes that enter its own trigger volume.
class VolumeProbe : public Component {
public:
    // One entry per arrival in order of arrival, duplicates included; a test clears it to count
    // only what comes later.
    std::vector<std::string> entered;
    /// Entries of the player's contact volume.
    int PlayerEntries() const {
        // Counts by the tag "PlCol", so other colliders that enter the probe do not matter.
        return static_cast<int>(std::count(entered.begin(), entered.end(), "PlCol"));
    }
    void OnTriggerEnter(Collider& other) override { entered.push_back(other.gameObject().tag); }
};

using racer_parts::PopUpController;
using racer_parts::RacerController;

/// An AI racer of the game's own template, as the finish meets it.
struct EnemyParts {
    Enemy* en = nullptr;
    GameObject* root = nullptr;
};

/// The player's racer standing on a large floor, with the flow controller, the follow camera, the praise
/// pop-ups, the podium and a level generator that holds the AI racers but never builds.
class PlayerTest : public ::testing::Test {
protected:
    // Swaps the store before any scene content exists, and seeds the random generator so that each
    // run draws the same numbers.
    void SetUp() override {
        m_previousStore = Store::SetCurrent(Store::OpenInMemory());
        Log::SetEcho(false);
        Random::InitState(11);
    }
    void TearDown() override {
        // The scene goes first, so its components are destroyed while the in-memory store is still
        // the current one. The pointers into the scene dangle from here on.
        scene.reset();
        Store::SetCurrent(std::move(m_previousStore));
    }

    /// Builds the scene; `enemyFloors` gives one AI racer per entry, standing in a row at z = 5.
    void Build(std::vector<int> enemyFloors = {}, bool finishIsBool = false) {
        // The order matters: gen must be set before the racers are built and pl before the camera,
        // the praise and the enemies, because each of these copies the pointer at that moment.
        scene->Build([&](Scene& s) {
            GameObject& flow = s.CreateObject("GameFlow");
            gm = &flow.AddComponent<GameManager>();

            GameObject& level = s.CreateObject("Level");
            level.SetActive(false);  // holds the racers' list; never builds a course
            gen = &level.AddComponent<LevelGenerator>();
            gm->levelGenerator = gen;

            GameObject& ground = s.CreateObject("Ground");
            // A box 1 high centred at y = -0.5 puts the floor's surface at y = 0. It reaches from
            // -30 to 30 in x and from -40 to 80 in z.
            ground.transform().SetPosition({0, -0.5f, 20});
            ground.AddComponent<BoxCollider>(BoxColliderDef{Vec3(60, 1, 120), Vec3(0), false});

            BuildRacer(s, finishIsBool);
            gm->player = pl;

            GameObject& camera = s.CreateObject("Camera");
            // The same values as the offset below; with the racer at the origin the camera starts
            // where it would settle.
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
                // Pop-ups wait at y = -5, below the floor, so one that shows up at the racer must
                // have been moved there.
                GameObject& popUp = Node(s, "PopUp" + std::to_string(i), {0, -5, 0}, &praiseHost.transform());
                auto& a = popUp.AddComponent<Animator>();
                a.SetController(PopUpController());
                praise->PositvePts.emplace_back(a);
            }

            for (size_t k = 0; k < enemyFloors.size(); ++k) {
                // Racers stand 3 apart from x = -6: the first at -6, the second at -3, the third
                // at 0.
                EnemyParts e = BuildEnemy(s, "Racer" + std::to_string(k),
                                          {-6 + 3.0f * static_cast<float>(k), 0, 5}, enemyFloors[k]);
                enemies.push_back(e);
                gen->SpawnedEnemies.emplace_back(e.en);
            }
        });
        Frame();  // start steps
    }

    /// The game's own player racer; `finishIsBool` swaps in a state machine whose "Finish" is a boolean.
    void BuildRacer(Scene& s, bool finishIsBool) {
        pl = &test_common::GameParts::ThePlayer(s, {Vec3(0)});
        racer = &pl->gameObject();
        racer->name = "PlayerRacer";
        // Swapped while the scene is still being built, so the first frame already runs with the
        // boolean variant.
        if (finishIsBool) pl->anim->SetController(RacerController(true));
        // The player reads the fixture's own stick, so a test steers by changing that member.
        pl->Joy = &stick;
        pl->LevelGenerator = gen;
    }

    /// An AI racer of the game's own template on `floor`.
    EnemyParts BuildEnemy(Scene& s, const std::string& name, const Vec3& at, int floor) {
        Enemy& en = test_common::GameParts::Racer(s, {name, at});
        en.Floor = floor;
        en.LevelGenerator = gen;
        en.player = pl;
        return {&en, &en.gameObject()};
    }

    static GameObject& Node(Scene& s, const std::string& name, const Vec3& local, Transform* parent) {
        GameObject& o = s.CreateObject(name, parent);
        o.transform().SetLocalPosition(local);
        return o;
    }

    /// A still trigger volume around `at` that records who enters it.
    VolumeProbe& Probe(const Vec3& at, const Vec3& size = Vec3(2)) {
        // The box is centred half a unit above `at`. It is created after Build, so a test plays a
        // frame before it reads the entries.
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
    // Counts active slots wherever they are in the list, independently of CollectedAm, so tests
    // can compare the two.
    int ShownSlots() const {
        return static_cast<int>(std::count_if(pl->TreeLogs.begin(), pl->TreeLogs.end(),
                                              [](const Ref<GameObject>& s) { return s->activeSelf(); }));
    }
    int ShownPieces() const {
        return static_cast<int>(
            std::count_if(pl->DropableLogs.begin(), pl->DropableLogs.end(),
                          [](const Ref<LogScript>& p) { return p->gameObject().activeSelf(); }));
    }
    // The record is reached through static calls and is not tied to this fixture; a test that
    // wants only later pulses clears it first.
    int Pulses(HapticPattern pattern) const { return Haptics::RecordedCount(pattern); }
    std::string State() const { return std::string(pl->anim->GetCurrentStateName()); }
    // Drops the height, so that small vertical movement on the floor does not count as running.
    static Vec3 Flat(const Vec3& v) { return {v.x, 0, v.z}; }
    Vec3 RacerAt() const { return racer->transform().position(); }

    Joystick stick;
    // Created with the fixture, before SetUp, and filled by Build. The pointers below are null
    // until then and own nothing.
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
    // Owns the store that was current before the test until TearDown hands it back.
    std::unique_ptr<Store> m_previousStore;
};

}  // namespace player_test
