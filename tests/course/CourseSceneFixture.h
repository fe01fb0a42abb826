#pragma once
// Small course scenes built in code: a floor, the player's racer, AI racers, trees, stairs and coins, with
// the flow controller, a hidden level generator (its lists and NextFloor only) and the podium.
#include "ai/Enemy.h"
#include "ai/Redirecter.h"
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

struct TreeOptions {
    /// TreeSC, its trigger and rigid body on the top part (`treeUpside`), where the game keeps them. When
    /// false they sit on a "Body" object above both parts that the felling never hides.
    bool scOnTop = true;
    /// Gravity of the tree's body once it is freed; without it the body stays where it stood.
    bool bodyGravity = true;
    int pieces = 4;  // per holder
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
};

struct CoinRig {
    Coin* coin = nullptr;
    GameObject* model = nullptr;
    GameObject* burst = nullptr;
};

using racer_parts::Carry;
using racer_parts::RacerController;
using racer_parts::Volume;

inline std::shared_ptr<const platform::AnimatorController> TreeController() {
    using namespace platform;
    auto c = std::make_shared<AnimatorController>();
    c->name = "Tree";
    c->parameters = {{"Hit", AnimatorParameterType::Trigger, false},
                     {"Respawn", AnimatorParameterType::Trigger, false}};
    AnimatorLayer layer;
    layer.states = {{"stand", "", "idle"}, {"fall", "", "treefall"}, {"regrow", "", "regrow"}};
    layer.defaultState = "stand";
    racer_parts::AnyState(layer, "Hit", "fall");
    racer_parts::AnyState(layer, "Respawn", "regrow");
    c->layers.push_back(layer);
    return c;
}

/// Shows the pieces "Log0".. at their places and moves them out and down over 0.3 s.
inline std::shared_ptr<const platform::AnimatorController> SpillController(const std::vector<Vec3>& places) {
    using namespace platform;
    auto c = std::make_shared<AnimatorController>();
    c->name = "Spill";
    AnimationClip clip;
    clip.name = "spill";
    for (size_t i = 0; i < places.size(); ++i) {
        const std::string path = "Log" + std::to_string(i);
        const Vec3 p = places[i];
        clip.tracks.push_back({path, AnimatedProperty::Active, {{0, Vec3(1)}}});
        clip.tracks.push_back(
            {path, AnimatedProperty::LocalPosition, {{0, p}, {0.3f, Vec3(p.x * 2.5f, 0.05f, p.z * 2.5f)}}});
    }
    c->clips.push_back(clip);
    AnimatorLayer layer;
    layer.states = {{"spill", "spill", ""}};
    c->layers.push_back(layer);
    return c;
}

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
            GameObject& podium = b.CreateObject("Podium");
            podium.transform().SetPosition({0, 0, 40});
            finish = &podium.AddComponent<FinishSC>();
            for (int i = 0; i < 3; ++i) {
                GameObject& rank = b.CreateObject("Rank" + std::to_string(i + 1), &podium.transform());
                rank.transform().SetLocalPosition({static_cast<float>(i) - 1, 1, 0});
                (i == 0 ? finish->Rank1Pos : i == 1 ? finish->Rank2Pos : finish->Rank3Pos) = rank;
            }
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

    static std::shared_ptr<Material> Look(const std::string& name) {
        return std::make_shared<Material>(name);
    }

    static GameObject& Node(Scene& s, const std::string& name, Transform* parent,
                            const Vec3& local = Vec3(0)) {
        GameObject& o = s.CreateObject(name, parent);
        o.transform().SetLocalPosition(local);
        return o;
    }

    /// A log piece with its trigger and kinematic body, hidden.
    static LogScript& Piece(Scene& s, Transform* parent, int index, const Vec3& local, bool loose) {
        GameObject& o = Node(s, "Log" + std::to_string(index), parent, local);
        o.tag = loose ? "Logs" : "Untagged";
        Volume(o, Vec3(0.3f, 0.1f, 0.1f), Vec3(0), true);
        auto& rg = o.AddComponent<platform::RigidBody>(platform::RigidBodyDef{.isKinematic = true});
        auto& log = o.AddComponent<LogScript>();
        log.rg = &rg;
        log.PlayerLog = loose;
        o.SetActive(false);
        return log;
    }

    /// Stack slots on the back and a drop set of 20 loose pieces, as both kinds of racer carry them.
    template <class Racer>
    static void Logs(Scene& s, GameObject& root, int slots, Racer& racer) {
        GameObject& back = Node(s, "Stack", &root.transform());
        racer_parts::StackSlots(s, &back.transform(), racer, slots, {0, 1.0f, -0.3f}, 0.05f);
        GameObject& holder = Node(s, "DropSet", &root.transform());
        racer_parts::DropSet(holder, racer, SpillController(std::vector<Vec3>(20, Vec3(0, 0.8f, 0))));
        for (int i = 0; i < 20; ++i)
            racer.DropableLogs.emplace_back(&Piece(s, &holder.transform(), i, Vec3(0, 0.8f, 0), true));
    }

    /// The player's racer with its feet at `feet`, registered as GameManager.player.
    PlayerRig& AddPlayer(const Vec3& feet) {
        scene->Build([&](Scene& s) {
            GameObject& root = s.CreateObject("Player");
            root.layer = kLayerPlayer;
            root.transform().SetPosition(feet);
            Player& pl = root.AddComponent<Player>();
            root.AddComponent<platform::CharacterBody>();
            auto& anim = root.AddComponent<Animator>();
            anim.SetController(RacerController());
            pl.anim = &anim;
            pl.LevelGenerator = gen;
            pl.DefPlayerMat = Look("PlayerColour");

            GameObject& contact = Node(s, "PlayerContact", &root.transform());
            contact.tag = TreeSC::player;  // "PlCol"
            contact.layer = kLayerPlayer;
            pl.PlayerCollider = &Volume(contact, Vec3(0.6f, 1.6f, 0.8f), Vec3(0, 0.8f, 0), true);
            GameObject& coin = Node(s, "PlayerCoinVolume", &root.transform());
            coin.tag = "Player";
            coin.layer = kLayerPlayer;
            Volume(coin, Vec3(0.5f, 1.6f, 0.5f), Vec3(0, 0.8f, 0), true);

            Logs(s, root, 61, pl);
            pl.Axe = Node(s, "Axe", &root.transform(), Vec3(0.3f, 0.6f, 0.2f));
            pl.TreeHit1 = &Node(s, "TreeHit", &root.transform()).AddComponent<platform::ParticleSystem>();
            pl.VictoryParticle = &s.CreateObject("Victory").AddComponent<platform::ParticleSystem>();
            pl.FireworkParticle = &s.CreateObject("Fireworks").AddComponent<platform::ParticleSystem>();
            GameObject& camera = s.CreateObject("Camera");
            camera.transform().SetPosition(feet + Vec3(0, 2.2f, -3.2f));
            auto& cam = camera.AddComponent<CameraFollow>();
            cam.target = root;
            cam.offset = Vec3(0, 2.2f, -3.2f);
            pl.cam = &cam;

            gm->player = &pl;
            FillPopUps(*popUps, s, &pl);
            m_player = {&pl, &root, &contact, &coin};
        });
        return m_player;
    }

    /// An AI racer with its own colour; its Enemy code is not started (it stands until moved by the test).
    EnemyRig AddEnemy(const Vec3& feet, const std::string& name = "Racer") {
        EnemyRig rig;
        scene->Build([&](Scene& s) {
            GameObject& root = s.CreateObject(name);
            root.layer = kLayerAiPlayer;
            root.transform().SetPosition(feet);
            Enemy& en = root.AddComponent<Enemy>();
            root.AddComponent<platform::CharacterBody>();
            auto& anim = root.AddComponent<Animator>();
            anim.SetController(RacerController());
            en.anim = &anim;
            en.DefPlayerMat = Look(name + "Colour");
            GameObject& contact = Node(s, name + "Contact", &root.transform());
            contact.tag = Enemy::EnemyCol;
            contact.layer = kLayerAiPlayer;
            en.EnCollider = &Volume(contact, Vec3(0.6f, 1.6f, 0.8f), Vec3(0, 0.8f, 0), true);
            contact.AddComponent<Redirecter>().enemy = &en;
            GameObject& detector = Node(s, name + "Detector", &root.transform());
            detector.layer = kLayerAiPlayer;
            en.DetectorCol = &Volume(detector, Vec3(0.2f, 0.2f, 0.2f), Vec3(0, 3, 0), true);
            Logs(s, root, 30, en);
            en.Axe = Node(s, "Axe", &root.transform(), Vec3(0.3f, 0.6f, 0.2f));
            gen->SpawnedEnemies.emplace_back(&en);
            rig = {&en, &root, &contact};
        });
        return rig;
    }

    /// A tree standing at `position` on floor `floor`, listed in that floor's list unless `listed` is false.
    TreeRig AddTree(const Vec3& position, int floor, TreeOptions options = {}, bool listed = true) {
        TreeRig rig;
        scene->Build([&](Scene& s) {
            GameObject& root = s.CreateObject("Tree");
            root.transform().SetPosition(position);
            auto& holder = root.AddComponent<TreeHolder>();
            Volume(root, Vec3(2.4f, 3, 2.4f), Vec3(0, 1.5f, 0), true);  // the see-through zone
            holder.Normal = Look("TreeNormal");
            holder.Invisible = Look("TreeSeeThrough");
            holder.CutColor = Look("TreeCut");
            holder.none = Look("TreeNone");

            const Vec3 partOrigin(0, -0.246f, 0);
            GameObject* scHost = nullptr;
            GameObject* top = nullptr;
            GameObject* trunk = nullptr;
            if (options.scOnTop) {
                trunk = &Node(s, "Trunk", &root.transform(), partOrigin);
                top = &Node(s, "Top", &root.transform(), partOrigin);
                scHost = top;
            } else {
                scHost = &Node(s, "Body", &root.transform());
                trunk = &Node(s, "Trunk", &scHost->transform(), partOrigin);
                top = &Node(s, "Top", &scHost->transform(), partOrigin);
            }
            platform::RigidBodyDef rb;
            rb.isKinematic = true;
            rb.useGravity = options.bodyGravity;
            rb.constraints = platform::Constraints::FreezeAll;
            auto& rg = scHost->AddComponent<platform::RigidBody>(rb);
            Volume(*scHost, Vec3(0.8f, 2, 0.8f), Vec3(0, 1.2f, 0), true);
            auto& anim = scHost->AddComponent<Animator>();
            anim.SetController(TreeController());
            auto& tree = scHost->AddComponent<TreeSC>();

            GameObject& trunkMesh = Node(s, "TrunkMesh", &trunk->transform(), Vec3(0, 0.6f, 0));
            auto& mesh1 = trunkMesh.AddComponent<MeshRenderer>();
            mesh1.SetSharedMaterials({holder.Normal, Look("Bark")});
            GameObject& topMesh = Node(s, "TopMesh", &top->transform(), Vec3(0, 1.6f, 0));
            auto& mesh2 = topMesh.AddComponent<MeshRenderer>();
            mesh2.SetSharedMaterials({holder.Normal, holder.Normal});

            for (int h = 0; h < 2; ++h) {
                GameObject& ho = Node(s, h == 0 ? "LogHolder" : "LogHolder2", &root.transform());
                auto& script = ho.AddComponent<LogHolderScript>();
                std::vector<Vec3> places;
                for (int i = 0; i < options.pieces; ++i)
                    places.push_back(Vec3(0.2f * static_cast<float>(i) - 0.3f, 0.4f, 0.1f));
                auto& hanim = ho.AddComponent<Animator>();
                hanim.SetController(SpillController(places));
                for (int i = 0; i < options.pieces; ++i)
                    script.logs.emplace_back(
                        &Piece(s, &ho.transform(), i, places[static_cast<size_t>(i)], false));
                ho.SetActive(false);
                rig.holders[h] = &script;
                rig.holderAnims[h] = &hanim;
            }

            holder.treeSC = &tree;
            holder.TreeMesh = &mesh1;
            holder.TreeMesh2 = &mesh2;
            holder.treeUpside = top;
            holder.treeTrunk = trunk;
            tree.LogHolder = rig.holders[0];
            tree.LogHolder2 = rig.holders[1];
            tree.LogHolderAnim = rig.holderAnims[0];
            tree.LogHolderAnim2 = rig.holderAnims[1];
            tree.rg = &rg;
            tree.anim = &anim;
            tree.treeH = &holder;
            tree.TreeFloor = floor;
            rig.root = &root;
            rig.holder = &holder;
            rig.tree = &tree;
            rig.body = scHost;
            rig.top = top;
            rig.trunk = trunk;
            rig.mesh1 = &mesh1;
            rig.mesh2 = &mesh2;
        });
        if (listed) {
            if (auto* list = List(floor)) list->emplace_back(rig.holder);
        }
        return rig;
    }

    /// A stair whose own object stands at `position`; step k lies 0.5 + 0.5 k ahead of it and its top 0.1 (k
    /// + 1) up. Each step: a hidden visual with a solid volume, and a tall trigger volume with its
    /// StairLogSC.
    StairRig AddStair(const Vec3& position, int steps, bool lastFloor = false,
                      const std::string& name = "Stair") {
        StairRig rig;
        scene->Build([&](Scene& s) {
            GameObject& root = s.CreateObject(name);
            root.transform().SetPosition(position);
            auto& holder = root.AddComponent<StairHolder>();
            auto& manager = root.AddComponent<StairManager>();
            auto neutral = Look("Unbuilt");
            for (int k = 0; k < steps; ++k) {
                const float z = 0.5f + 0.5f * static_cast<float>(k);
                const float top = 0.1f * static_cast<float>(k + 1);
                // A block from the floor up to the step's top, solid once shown.
                GameObject& visual =
                    Node(s, "Step" + std::to_string(k), &root.transform(), Vec3(0, top / 2, z));
                auto& mesh = visual.AddComponent<MeshRenderer>();
                mesh.size = Vec3(1.5f, top, 0.5f);
                mesh.SetMaterial(neutral);
                Volume(visual, Vec3(1.5f, top, 0.5f), Vec3(0), false);
                visual.SetActive(false);
                manager.StairsN.emplace_back(&mesh);
                GameObject& trigger =
                    Node(s, "StepTrigger" + std::to_string(k), &root.transform(), Vec3(0, 1, z));
                Volume(trigger, Vec3(1.5f, 2, 0.5f), Vec3(0), true);
                auto& sc = trigger.AddComponent<StairLogSC>();
                sc.StairNr = k;
                sc.StairManager = &manager;
                rig.steps.push_back(&visual);
                rig.triggers.push_back(&trigger);
            }
            manager.Flag1 =
                &Node(s, "Flag1", &root.transform(), Vec3(-1, 1, 0.5f * static_cast<float>(steps)))
                     .AddComponent<MeshRenderer>();
            manager.Flag2 = &Node(s, "Flag2", &root.transform(), Vec3(1, 1, 0.5f * static_cast<float>(steps)))
                                 .AddComponent<MeshRenderer>();
            manager.Flag1->SetMaterial(neutral);
            manager.Flag2->SetMaterial(neutral);
            manager.LastFloor = lastFloor;
            holder.StairManager = &manager;
            const float end = 0.5f * static_cast<float>(steps) + 1;
            holder.StairStartPos = Node(s, "StairStartPos", &root.transform(), Vec3(0, 0, -1));
            holder.StairEndPos =
                Node(s, "StairEndPos", &root.transform(), Vec3(0, 0.1f * static_cast<float>(steps), end));
            holder.NextFlorPos =
                Node(s, "NextFlorPos", &root.transform(), Vec3(0, 0.1f * static_cast<float>(steps), end));
            rig.root = &root;
            rig.holder = &holder;
            rig.manager = &manager;
        });
        return rig;
    }

    CoinRig AddCoin(const Vec3& position) {
        CoinRig rig;
        scene->Build([&](Scene& s) {
            GameObject& root = s.CreateObject("Coin");
            root.transform().SetPosition(position);
            Volume(root, Vec3(0.6f, 1, 0.6f), Vec3(0, 0.5f, 0), true);
            auto& coin = root.AddComponent<Coin>();
            GameObject& model = Node(s, "CoinModel", &root.transform(), Vec3(0, 0.5f, 0));
            model.AddComponent<MeshRenderer>().mesh = platform::MeshKind::Cylinder;
            GameObject& burst = Node(s, "CoinBurst", &root.transform(), Vec3(0, 0.5f, 0));
            burst.SetActive(false);
            coin.CoinGameobject = model;
            coin.coinExplosion = burst;
            rig = {&coin, &model, &burst};
        });
        return rig;
    }

    /// A trigger volume with the given tag that moves with a kinematic body of its own.
    GameObject& AddMover(const std::string& name, const std::string& tag, const Vec3& position) {
        GameObject* out = nullptr;
        scene->Build([&](Scene& s) {
            GameObject& o = s.CreateObject(name);
            o.tag = tag;
            o.transform().SetPosition(position);
            Volume(o, Vec3(0.6f, 1.6f, 0.8f), Vec3(0, 0.8f, 0), true);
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
        StairRig rig = AddStair(position, 3, lastFloor, "Stair" + std::to_string(floor));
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

    static int Pulses(platform::HapticPattern p) {
        const auto& r = platform::Haptics::Recorded();
        return static_cast<int>(std::count(r.begin(), r.end(), p));
    }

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
