#pragma once
// Small course scenes: a floor, the game's own racers, trees, stairs, coins and podium (copied from the
// templates the level generator copies), with the flow controller and a hidden level generator (its lists
// and NextFloor only).
#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "common/GameParts.h"
#include "common/ProcessStateGuard.h"
#include "common/RacerParts.h"
#include "content/GameLayers.h"
#include "course/Coin.h"
#include "course/LogHolderScript.h"
#include "course/LogScript.h"
#include "course/StairHolder.h"
#include "course/StairLogSC.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "economy/Shop.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "player/FinishSC.h"
#include "player/Player.h"
#include "presentation/CameraFollow.h"
#include "presentation/SoundManager.h"
#include "presentation/TextHolder2.h"

#include "platform/anim/Animator.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/RecordingAudio.h"
#include "platform/core/Layers.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/haptics/Haptics.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Physics.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/store/Store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace coursetest {

using platform::Animator;
using platform::GameObject;
using platform::Material;
using platform::MeshRenderer;
using platform::Scene;
using platform::Transform;
using platform::Vec3;

inline constexpr float kDt = 0.02f;  // frame time and physics step: one step per frame

inline constexpr int kLayerPlayer = content::GameLayers::kPlayer;
inline constexpr int kLayerAiPlayer = content::GameLayers::kAiPlayer;
inline constexpr int kLayerInvisible = content::GameLayers::kInvisible;

/// Counts the trigger volumes entering its object's volumes, by the entering object's name.
class EnterCounter : public platform::Component {
public:
    std::vector<std::string> entered;
    void OnTriggerEnter(platform::Collider& other) override { entered.push_back(other.gameObject().name); }
    int CountOf(const std::string& name) const {
        return static_cast<int>(std::count(entered.begin(), entered.end(), name));
    }
};

struct PlayerRig {
    Player* player = nullptr;
    GameObject* root = nullptr;
    GameObject* contact = nullptr;     // "PlCol"
    GameObject* coinVolume = nullptr;  // "Player"
};

struct EnemyRig {
    Enemy* en = nullptr;
    GameObject* root = nullptr;
    GameObject* contact = nullptr;  // "EnCol" with the Redirecter
};

struct TreeRig {
    GameObject* root = nullptr;
    TreeHolder* holder = nullptr;
    TreeSC* tree = nullptr;
    GameObject* body = nullptr;  // the object of TreeSC
    GameObject* top = nullptr;
    GameObject* trunk = nullptr;
    MeshRenderer* mesh1 = nullptr;
    MeshRenderer* mesh2 = nullptr;
    LogHolderScript* holders[2] = {nullptr, nullptr};
    Animator* holderAnims[2] = {nullptr, nullptr};
};

struct StairRig {
    GameObject* root = nullptr;
    StairHolder* holder = nullptr;
    StairManager* manager = nullptr;
    std::vector<GameObject*> steps;     // the visuals, hidden until built
    std::vector<GameObject*> triggers;  // the StairLogSC objects
    float StepZ(int k) const { return steps[static_cast<size_t>(k)]->transform().position().z; }
    /// The top step, whose building completes the stair.
    int Top() const { return static_cast<int>(steps.size()) - 1; }
    /// Where a racer's feet stand on step k once it is built.
    Vec3 OnStep(int k) const {
        const GameObject& step = *steps[static_cast<size_t>(k)];
        const Vec3 at = step.transform().position();
        return {at.x, at.y + step.GetComponent<MeshRenderer>()->size.y * 0.5f, at.z};
    }
    /// The feet's z at which a racer walking up the stair has its contact volume inside step k's trigger and
    /// short of the next step's.
    float IntoStep(int k) const {
        const float contactHalfDepth = test_common::GameParts::Content().player.contact.size.z * 0.5f;
        if (k == Top()) return TriggerNear(k) - contactHalfDepth + 0.1f;
        return (TriggerNear(k) + TriggerNear(k + 1)) * 0.5f - contactHalfDepth;
    }
    /// The near end (lowest z) of step k's trigger volume.
    float TriggerNear(int k) const {
        const GameObject& t = *triggers[static_cast<size_t>(k)];
        return t.transform().position().z - t.GetComponent<platform::BoxCollider>()->size.get().z * 0.5f;
    }
};

struct CoinRig {
    Coin* coin = nullptr;
    GameObject* model = nullptr;
    GameObject* burst = nullptr;
};

using racer_parts::Carry;
using racer_parts::Volume;

/// Fills a pop-up pool whichever it holds: objects or their animation controllers.
template <class Holder>
void FillPopUps(Holder& th, Scene& s, Player* player) {
    using R = typename decltype(th.PositvePts)::value_type;
    for (int i = 0; i < 9; ++i) {
        GameObject& o = s.CreateObject("PopUp" + std::to_string(i));
        auto& a = o.AddComponent<Animator>();
        if constexpr (std::is_constructible_v<R, Animator*>)
            th.PositvePts.emplace_back(&a);
        else
            th.PositvePts.emplace_back(&o);
    }
    if constexpr (requires { th.playerSC; }) th.playerSC = player;
}

class CourseTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousStore = platform::Store::SetCurrent(platform::Store::OpenInMemory());
        platform::Log::SetEcho(false);
        platform::AudioBackend::BuiltInRecorder().Clear();
        platform::Random::InitState(17);
        BuildFlow();
    }
    void TearDown() override {
        scene.reset();
        platform::Store::SetCurrent(std::move(m_previousStore));
    }

    // Building the course.

    /// The flow controller, the hidden level generator, the podium, the pop-ups, the shop with one axe, the
    /// sound service and a floor at y = 0.
    void BuildFlow() {
        Scene& s = *scene;
        GameObject& level = s.CreateObject("Level");
        level.SetActive(false);  // its creation step would build a course; the tests use its lists
        gen = &level.AddComponent<LevelGenerator>();
        s.Build([&](Scene& b) {
            gm = &b.CreateObject("GameFlow").AddComponent<GameManager>();
            gm->levelGenerator = gen;
            finish = test_common::GameParts::Podium(b, {0, 0, 40}).GetComponent<FinishSC>();
            popUps = &b.CreateObject("PopUps").AddComponent<TextHolder2>();
            shop = &b.CreateObject("Shop").AddComponent<Shop>();
            axe = &b.CreateObject("EquippedAxe");
            axe->transform().SetLocalEulerAngles({0, 0, 70});  // swung
            shop->Axes.emplace_back(axe);
            GameObject& services = b.CreateObject("Services");
            auto& source = services.AddComponent<platform::AudioSource>();
            auto& sound = services.AddComponent<Halvarin::SoundManager>();
            sound.sfxSource = &source;
            sound.coinSound = platform::AudioClip("coin", 8000, {0.5f, -0.5f});
            services.AddComponent<Halvarin::ServicesManager>().soundManager = &sound;
            GameObject& floor = b.CreateObject("Floor");
            floor.transform().SetPosition({0, -0.5f, 10});
            floor.AddComponent<platform::BoxCollider>(
                platform::BoxColliderDef{Vec3(60, 1, 80), Vec3(0), false});
        });
    }

    static GameObject& Node(Scene& s, const std::string& name, Transform* parent,
                            const Vec3& local = Vec3(0)) {
        GameObject& o = s.CreateObject(name, parent);
        o.transform().SetLocalPosition(local);
        return o;
    }

    /// A log piece as trees and drop sets carry them, hidden: loose (a racer picks it up by running into it)
    /// or a piece of a tree's holder.
    static LogScript& Piece(Scene& s, Transform* parent, int index, const Vec3& local, bool loose) {
        return test_common::GameParts::Piece(s, parent, local, loose, index);
    }

    /// The player's racer of the game's own template with its feet at `feet`, registered as
    /// GameManager.player.
    PlayerRig& AddPlayer(const Vec3& feet) {
        scene->Build([&](Scene& s) {
            Player& pl = test_common::GameParts::ThePlayer(s, {feet});
            GameObject& root = pl.gameObject();
            pl.LevelGenerator = gen;
            GameObject& camera = s.CreateObject("Camera");
            camera.transform().SetPosition(feet + Vec3(0, 2.2f, -3.2f));
            auto& cam = camera.AddComponent<CameraFollow>();
            cam.target = root;
            cam.offset = Vec3(0, 2.2f, -3.2f);
            pl.cam = &cam;

            gm->player = &pl;
            FillPopUps(*popUps, s, &pl);
            m_player = {&pl, &root, &test_common::GameParts::Child(root, "Contact"),
                        &test_common::GameParts::Child(root, "Pickup")};
        });
        return m_player;
    }

    /// An AI racer of the game's own template (its own colour); it stands until moved by the test.
    EnemyRig AddEnemy(const Vec3& feet, const std::string& name = "Racer") {
        EnemyRig rig;
        scene->Build([&](Scene& s) {
            Enemy& en = test_common::GameParts::Racer(s, {name, feet});
            en.LevelGenerator = gen;
            gen->SpawnedEnemies.emplace_back(&en);
            rig = {&en, &en.gameObject(), &test_common::GameParts::Child(en.gameObject(), "Contact")};
        });
        return rig;
    }

    /// A tree of the game's own kind `kind` standing on the ground at `ground` on floor `floor`, listed in
    /// that floor's list unless `listed` is false.
    TreeRig AddTree(const Vec3& ground, int floor, size_t kind = 0, bool listed = true) {
        TreeRig rig;
        scene->Build([&](Scene& s) {
            TreeSC& tree =
                test_common::GameParts::Tree(s, {test_common::GameParts::TreeOrigin(ground), kind, floor});
            TreeHolder& holder = *tree.treeH;
            rig.root = &holder.gameObject();
            rig.holder = &holder;
            rig.tree = &tree;
            rig.body = &tree.gameObject();
            rig.top = holder.treeUpside.Get();
            rig.trunk = holder.treeTrunk.Get();
            rig.mesh1 = holder.TreeMesh.Get();
            rig.mesh2 = holder.TreeMesh2.Get();
            rig.holders[0] = tree.LogHolder.Get();
            rig.holders[1] = tree.LogHolder2.Get();
            rig.holderAnims[0] = tree.LogHolderAnim.Get();
            rig.holderAnims[1] = tree.LogHolderAnim2.Get();
        });
        if (listed) {
            if (auto* list = List(floor)) list->emplace_back(rig.holder);
        }
        return rig;
    }

    /// A stair of the game's own template `template_` whose object stands at `position`, its lowest `built`
    /// steps built.
    StairRig AddStair(const Vec3& position, bool lastFloor = false, const std::string& name = "Stair",
                      size_t built = 0, size_t template_ = test_common::GameParts::ShortestStair()) {
        StairRig rig;
        scene->Build([&](Scene& s) {
            StairManager& manager = test_common::GameParts::Stair(s, {position, template_, built, lastFloor});
            GameObject& root = manager.gameObject();
            root.name = name;
            for (auto& step : manager.StairsN) rig.steps.push_back(&step->gameObject());
            rig.triggers.resize(rig.steps.size());
            for (GameObject* child : root.transform().children())
                if (auto* sc = child->GetComponent<StairLogSC>())
                    rig.triggers.at(static_cast<size_t>(sc->StairNr)) = child;
            rig.root = &root;
            rig.holder = root.GetComponent<StairHolder>();
            rig.manager = &manager;
        });
        return rig;
    }

    /// A coin of the maps' own kind above the ground at `ground`.
    CoinRig AddCoin(const Vec3& ground) {
        CoinRig rig;
        scene->Build([&](Scene& s) {
            Coin& coin = test_common::GameParts::TheCoin(s, ground);
            rig = {&coin, coin.CoinGameobject.Get(), coin.coinExplosion.Get()};
        });
        return rig;
    }

    /// A trigger volume with the given tag, as large as the player's contact volume, that moves with a
    /// kinematic body of its own.
    GameObject& AddMover(const std::string& name, const std::string& tag, const Vec3& position) {
        GameObject* out = nullptr;
        scene->Build([&](Scene& s) {
            GameObject& o = s.CreateObject(name);
            o.tag = tag;
            o.transform().SetPosition(position);
            const content::Box& contact = test_common::GameParts::Content().player.contact;
            Volume(o, contact.size, contact.center, true);
            o.AddComponent<platform::RigidBody>(platform::RigidBodyDef{.isKinematic = true});
            out = &o;
        });
        return *out;
    }
    /// A plain object to fly a piece to.
    GameObject& AddPoint(const std::string& name, const Vec3& position) {
        GameObject& o = scene->CreateObject(name);
        o.transform().SetPosition(position);
        return o;
    }

    /// A step of the upper floor's stair list, so that the player's limit on floor 2 or 3 has a stair.
    StairRig AddUpperStair(int floor, const Vec3& position, bool lastFloor) {
        StairRig rig = AddStair(position, lastFloor, "Stair" + std::to_string(floor));
        (floor == 2 ? gen->BridgeFloor2 : gen->BridgeFloor3).emplace_back(rig.holder);
        return rig;
    }

    // Running it.

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) scene->Frame(kDt);
    }
    /// Frames until `done` holds, at most `maxFrames`; the number of frames taken, or -1.
    int StepUntil(const std::function<bool()>& done, int maxFrames) {
        for (int i = 1; i <= maxFrames; ++i) {
            Step();
            if (done()) return i;
        }
        return -1;
    }
    /// Walks a racer (by setting its position on every physics step, like its own movement) along z.
    /// Stops early once `until` holds.
    void WalkZ(GameObject& racer, float toZ, const std::function<bool()>& until = {}, float speed = 3) {
        const float stepLen = speed * kDt;
        for (int guard = 0; guard < 10000; ++guard) {
            if (until && until()) return;
            Vec3 p = racer.transform().position();
            if (std::fabs(p.z - toZ) < 1e-4f) break;
            p.z = p.z < toZ ? std::min(p.z + stepLen, toZ) : std::max(p.z - stepLen, toZ);
            racer.transform().SetPosition(p);
            Step();
        }
        Step();
    }
    void Teleport(GameObject& racer, const Vec3& position) {
        if (auto* body = racer.GetComponent<platform::CharacterBody>()) body->Teleport(position);
        racer.transform().SetPosition(position);
    }

    // The course driven as the racers drive it.

    std::vector<platform::Ref<TreeHolder>>* List(int floor) { return gen->TreesOfFloor(floor); }
    bool Listed(const TreeRig& t, int floor) {
        auto* list = List(floor);
        return list &&
               std::find(list->begin(), list->end(), platform::Ref<TreeHolder>(t.holder)) != list->end();
    }
    /// Position of the tree in its list, -1 when absent.
    int IndexIn(const TreeRig& t, int floor) {
        auto* list = List(floor);
        if (!list) return -1;
        auto it = std::find(list->begin(), list->end(), platform::Ref<TreeHolder>(t.holder));
        return it == list->end() ? -1 : static_cast<int>(it - list->begin());
    }

    /// What the contact rule and Player.TreeCollision do for the player, without the player's own code: the
    /// claim, then the felling started on the racer.
    void FellByPlayer(const TreeRig& t) {
        t.holder->FirstCol = true;
        m_player.player->CurrentTree = t.tree;
        m_player.player->StartCoroutine(t.tree->TreeDestroyed());
    }
    /// The same for an AI racer and Enemy.TreeCollision.
    void FellByEnemy(const TreeRig& t, Enemy& en) {
        t.tree->Enemy = &en;
        t.holder->FirstCol = true;
        en.CurrentTree = t.tree;
        en.StartCoroutine(t.tree->TreeDestroyedEnemy());
    }

    /// The draw the next Random::Range(2, 4) will give, without consuming it.
    static float PeekRespawnDelay() {
        const auto state = platform::Random::GetState();
        const float r = platform::Random::Range(2.0f, 4.0f);
        platform::Random::SetState(state);
        return r;
    }

    static int Plays(const char* clip) { return platform::AudioBackend::BuiltInRecorder().CountOf(clip); }
    bool AxeReset() const { return std::fabs(axe->transform().localRotation().w) > 0.99999f; }

    static int Pulses(platform::HapticPattern p) { return platform::Haptics::RecordedCount(p); }

    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    GameManager* gm = nullptr;
    LevelGenerator* gen = nullptr;
    FinishSC* finish = nullptr;
    TextHolder2* popUps = nullptr;
    Shop* shop = nullptr;
    GameObject* axe = nullptr;  // the shop's axe of the equipped skin

private:
    PlayerRig m_player;
    std::unique_ptr<platform::Store> m_previousStore;
};

}  // namespace coursetest
