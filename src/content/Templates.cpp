#include "content/Templates.h"

#include "ai/Detector.h"
#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "content/GameLayers.h"
#include "course/Coin.h"
#include "course/LogHolderScript.h"
#include "course/LogScript.h"
#include "course/StairHolder.h"
#include "course/StairLogSC.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "level/MapConfig.h"
#include "level/NameHolder.h"
#include "level/NextFloorConfig.h"
#include "player/FinishSC.h"
#include "player/Player.h"

#include "platform/anim/Animator.h"
#include "platform/core/Trig.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/ui/WorldText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace content {

using platform::GameObject;
using platform::Scene;
using platform::Transform;

namespace {

constexpr int kLayerPlayer = GameLayers::kPlayer;
constexpr int kLayerAiPlayer = GameLayers::kAiPlayer;
constexpr float kGateThickness = 0.05f;
constexpr float kGateInset = 0.2f;  // from a step's near end; a racer on the step below reaches 0 at most

std::shared_ptr<platform::Material> Look(const std::string& name, Color color, const char* shader = "Lit") {
    return std::make_shared<platform::Material>(name, color, shader);
}

GameObject& Node(Scene& s, const std::string& name, Transform* parent, const Vec3& local = Vec3(0)) {
    GameObject& o = s.CreateObject(name, parent);
    o.transform().SetLocalPosition(local);
    return o;
}

platform::MeshRenderer& Mesh(GameObject& o, platform::MeshKind kind, const Vec3& size,
                             std::vector<std::shared_ptr<platform::Material>> slots) {
    auto& m = o.AddComponent<platform::MeshRenderer>();
    m.mesh = kind;
    m.size = size;
    m.SetSharedMaterials(std::move(slots));
    return m;
}

platform::BoxCollider& Volume(GameObject& o, const Box& box, bool trigger, const Vec3& origin = Vec3(0)) {
    platform::BoxColliderDef def;
    def.size = box.size;
    def.center = box.center - origin;
    def.isTrigger = trigger;
    return o.AddComponent<platform::BoxCollider>(def);
}

/// A visible, solid block as a child.
GameObject& SolidBlock(Scene& s, const std::string& name, Transform* parent, const Block& b) {
    GameObject& o = Node(s, name, parent, b.box.center);
    Mesh(o, platform::MeshKind::Box, b.box.size, {Look(name, b.color)});
    Volume(o, Box{Vec3(0), b.box.size}, false);
    return o;
}

platform::AnimatorController RacerController() {
    using namespace platform;
    AnimatorController c;
    c.name = "Racer";
    for (const char* p : {"Run", "Stop", "Defeat", "Axe", "Finish", "EnemyHit"})
        c.parameters.push_back({p, AnimatorParameterType::Trigger, false});
    AnimatorLayer layer;
    layer.states = {{"idle", "", "idle"}, {"run", "", "run"},       {"chop", "", "chop"},
                    {"hit", "", "fall"},  {"Finish", "", "dance"}, {"Defeat", "", "fall"}};
    layer.defaultState = "idle";
    auto any = [&](const char* trigger, const char* to) {
        AnimatorTransition t;
        t.fromAnyState = true;
        t.to = to;
        t.conditions = {{trigger, AnimatorConditionMode::Trigger}};
        layer.transitions.push_back(t);
    };
    any("Run", "run");
    any("Stop", "idle");
    // "Stop" fired while already idle restarts idle, so the trigger does not linger into the race.
    layer.transitions.back().canTransitionToSelf = true;
    any("Axe", "chop");
    any("EnemyHit", "hit");
    any("Finish", "Finish");
    any("Defeat", "Defeat");
    AnimatorTransition back;
    back.from = "chop";
    back.to = "run";
    back.exitTime = 0.3f;
    layer.transitions.push_back(back);
    c.layers.push_back(layer);
    return c;
}

platform::AnimatorController TreeController() {
    using namespace platform;
    AnimatorController c;
    c.name = "Tree";
    c.parameters = {{"Hit", AnimatorParameterType::Trigger, false}, {"Respawn", AnimatorParameterType::Trigger, false}};
    // The controller sits on the top part: the fall tips it over forwards, the regrowth scales it back up.
    AnimationClip fall;
    fall.name = "fall";
    fall.tracks.push_back({"", AnimatedProperty::LocalEulerAngles, {{0, Vec3(0)}, {0.25f, Vec3(25, 0, 0)}, {0.6f, Vec3(85, 0, 0)}}});
    AnimationClip regrow;
    regrow.name = "regrow";
    regrow.tracks.push_back({"", AnimatedProperty::LocalScale, {{0, Vec3(0.2f)}, {0.45f, Vec3(1)}}});
    c.clips = {fall, regrow};
    AnimatorLayer layer;
    layer.states = {{"stand", "", "idle"}, {"fall", "fall", "treefall"}, {"regrow", "regrow", "regrow"}};
    layer.defaultState = "stand";
    AnimatorTransition hit;
    hit.fromAnyState = true;
    hit.to = "fall";
    hit.conditions = {{"Hit", AnimatorConditionMode::Trigger}};
    AnimatorTransition respawn;
    respawn.fromAnyState = true;
    respawn.to = "regrow";
    respawn.conditions = {{"Respawn", AnimatorConditionMode::Trigger}};
    AnimatorTransition grown;
    grown.from = "regrow";
    grown.to = "stand";
    grown.exitTime = 0.5f;
    layer.transitions = {hit, respawn, grown};
    c.layers.push_back(layer);
    return c;
}

/// Pieces shown at their places in the tree and tumbling out and down to the ground.
platform::AnimatorController HolderController(const TreeKindDef& kind, size_t holder) {
    using namespace platform;
    AnimatorController c;
    c.name = kind.name + " logs " + std::to_string(holder);
    AnimationClip clip;
    clip.name = "spill";
    const auto& pieces = kind.logHolders[holder].pieces;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string path = "Log" + std::to_string(i);
        const Vec3 p = pieces[i];
        const Vec3 out = Vec3(p.x * 2.5f, 0.05f, p.z * 2.5f);
        clip.tracks.push_back({path, AnimatedProperty::Active, {{0, Vec3(1)}}});
        clip.tracks.push_back({path, AnimatedProperty::LocalPosition, {{0, p}, {0.3f, out}}});
    }
    c.clips.push_back(clip);
    AnimatorLayer layer;
    layer.states = {{"spill", "spill", ""}};
    c.layers.push_back(layer);
    return c;
}

/// The drop set scattering from the racer's back onto the ground around it.
platform::AnimatorController DropController(const RacerDef& r, const std::string& name) {
    using namespace platform;
    AnimatorController c;
    c.name = name + " drop";
    AnimationClip clip;
    clip.name = "scatter";
    for (int i = 0; i < r.dropPieces; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(r.dropPieces);
        const float radius = r.dropRadius * (0.6f + 0.4f * static_cast<float>(i % 3) / 2.0f);
        clip.tracks.push_back({"Log" + std::to_string(i), AnimatedProperty::LocalPosition,
                               {{0, Vec3(0, 0.8f, 0)}, {0.08f, Vec3(math::Cos(a) * radius, 0.05f, math::Sin(a) * radius)}}});
    }
    c.clips.push_back(clip);
    AnimatorLayer layer;
    layer.states = {{"scatter", "scatter", ""}};
    c.layers.push_back(layer);
    return c;
}

LogScript& LogPiece(Scene& s, Transform* parent, int index, const Vec3& local, const Vec3& size,
                    const std::shared_ptr<platform::Material>& look, bool loose) {
    GameObject& o = Node(s, "Log" + std::to_string(index), parent, local);
    o.tag = loose ? "Logs" : "Untagged";
    Mesh(o, platform::MeshKind::Cylinder, size, {look, look});
    Volume(o, Box{Vec3(0), size}, true);
    platform::RigidBodyDef body;
    body.isKinematic = true;
    body.useGravity = false;
    auto& rg = o.AddComponent<platform::RigidBody>(body);
    auto& log = o.AddComponent<LogScript>();
    log.rg = &rg;
    log.PlayerLog = loose;
    o.SetActive(false);
    return log;
}

/// Stack slots and drop set, shared by both kinds of racer.
void RacerLogs(Scene& s, GameObject& root, const RacerDef& r, const SharedAssets& assets,
               const std::shared_ptr<const platform::AnimatorController>& drop,
               std::vector<platform::Ref<GameObject>>& slots, std::vector<platform::Ref<LogScript>>& pieces,
               platform::Ref<platform::Animator>& dropAnim, platform::Ref<GameObject>& dropHolder) {
    GameObject& stack = Node(s, "Stack", &root.transform());
    slots.reserve(r.stackSlots);
    for (int i = 0; i < r.stackSlots; ++i) {
        GameObject& slot = Node(s, "Slot" + std::to_string(i), &stack.transform(),
                                r.stackBase + Vec3(0, r.stackStep * static_cast<float>(i), 0));
        Mesh(slot, platform::MeshKind::Cylinder, Vec3(0.32f, 0.08f, 0.08f), {assets.log, assets.log});
        slot.SetActive(false);
        slots.emplace_back(slot);
    }
    GameObject& holder = Node(s, "DropSet", &root.transform());
    auto& anim = holder.AddComponent<platform::Animator>();
    anim.SetController(drop);
    anim.SetEnabled(false);
    dropAnim = &anim;
    dropHolder = holder;
    pieces.reserve(r.dropPieces);
    for (int i = 0; i < r.dropPieces; ++i)
        pieces.emplace_back(LogPiece(s, &holder.transform(), i, Vec3(0, 0.8f, 0), Vec3(0.32f, 0.1f, 0.1f), assets.log, true));
}

platform::CharacterBodyDef BodyOf(const BodyDef& b) {
    platform::CharacterBodyDef def;
    def.radius = b.radius;
    def.height = b.height;
    def.center = Vec3(0, b.height * 0.5f, 0);
    def.stepHeight = b.stepHeight;
    return def;
}

GameObject& BuildTree(Scene& s, const TreeKindDef& kind, const SharedAssets::TreeLooks& looks,
                      const std::shared_ptr<const platform::AnimatorController>& treeAnim,
                      const std::shared_ptr<const platform::AnimatorController>& holderAnim0,
                      const std::shared_ptr<const platform::AnimatorController>& holderAnim1) {
    GameObject& root = s.CreateObject("Tree " + kind.name);
    auto& holder = root.AddComponent<TreeHolder>();
    Volume(root, kind.holderTrigger, true);

    // The parts stand at (0, -0.246, 0), where a respawn puts them back; their meshes sit above that.
    const Vec3 partOrigin(0, -0.246f, 0);
    GameObject& trunk = Node(s, "Trunk", &root.transform(), partOrigin);
    GameObject& trunkMesh = Node(s, "TrunkMesh", &trunk.transform(), kind.trunk.box.center - partOrigin);
    auto& mesh1 = Mesh(trunkMesh, platform::MeshKind::Cylinder, kind.trunk.box.size, {looks.trunk, looks.trunk});

    // The top part is the tree's body: it carries the tree's volume, rigid body and animations, falls when
    // the tree is felled and is put back in place by the respawn, so the volume is where the tree stands.
    // The body is weightless: once freed it lies where the fall animation leaves it.
    GameObject& top = Node(s, "Top", &root.transform(), partOrigin);
    platform::RigidBodyDef rb;
    rb.isKinematic = true;
    rb.useGravity = false;
    rb.constraints = platform::Constraints::FreezeAll;
    auto& rg = top.AddComponent<platform::RigidBody>(rb);
    Volume(top, kind.trigger, true, partOrigin);
    auto& anim = top.AddComponent<platform::Animator>();
    anim.SetController(treeAnim);
    auto& tree = top.AddComponent<TreeSC>();
    GameObject& topMesh = Node(s, "TopMesh", &top.transform(), kind.top.box.center - partOrigin);
    auto& mesh2 = Mesh(topMesh, platform::MeshKind::Cone, kind.top.box.size, {looks.top, looks.top});

    platform::Ref<LogHolderScript> holders[2];
    platform::Ref<platform::Animator> holderAnims[2];
    for (size_t h = 0; h < 2; ++h) {
        GameObject& ho = Node(s, h == 0 ? "LogHolder" : "LogHolder2", &root.transform());
        auto& script = ho.AddComponent<LogHolderScript>();
        auto& hanim = ho.AddComponent<platform::Animator>();
        hanim.SetController(h == 0 ? holderAnim0 : holderAnim1);
        const auto& pieces = kind.logHolders[h].pieces;
        for (size_t i = 0; i < pieces.size(); ++i)
            script.logs.emplace_back(LogPiece(s, &ho.transform(), static_cast<int>(i), pieces[i], kind.pieceSize, looks.log, false));
        ho.SetActive(false);
        holders[h] = &script;
        holderAnims[h] = &hanim;
    }

    holder.treeSC = &tree;
    holder.TreeMesh = &mesh1;
    holder.TreeMesh2 = &mesh2;
    holder.Normal = looks.top;
    holder.Invisible = looks.seeThrough;
    holder.CutColor = looks.cut;
    holder.none = looks.none;
    holder.treeUpside = top;
    holder.treeTrunk = trunk;
    tree.LogHolder = holders[0];
    tree.LogHolder2 = holders[1];
    tree.LogHolderAnim = holderAnims[0];
    tree.LogHolderAnim2 = holderAnims[1];
    tree.rg = &rg;
    tree.anim = &anim;
    tree.treeH = &holder;
    return root;
}

GameObject& BuildStair(Scene& s, const StairDef& d, const std::shared_ptr<platform::Material>& look) {
    GameObject& root = s.CreateObject("Stair " + d.name);
    auto& holder = root.AddComponent<StairHolder>();
    auto& manager = root.AddComponent<StairManager>();
    manager.box = &Volume(root, d.box, true);
    manager.StairsN.reserve(d.steps.size());
    for (const StepDef& step : d.steps) {
        const std::string nr = std::to_string(step.stairNr);
        GameObject& visual = Node(s, "Step" + nr, &root.transform(), step.visual.center);
        manager.StairsN.emplace_back(&Mesh(visual, platform::MeshKind::Box, step.visual.size, {look}));
        Volume(visual, Box{Vec3(0), step.visual.size}, false);
        visual.SetActive(false);  // unbuilt steps are hidden and not solid
        // The rails as seen on both sides of the step, from the stair's foot to above the step. What holds the
        // racers is one solid per side along the whole stair (below): a solid per step would cost every racer's
        // every step a test against each.
        const float railTop = step.visual.center.y + step.visual.size.y * 0.5f + d.railHeight;
        for (float side : {-1.0f, 1.0f}) {
            const Vec3 size(d.railThickness, railTop, step.visual.size.z);
            const Vec3 at(step.visual.center.x + side * (step.visual.size.x + d.railThickness) * 0.5f,
                          railTop * 0.5f, step.visual.center.z);
            GameObject& rail = Node(s, (side < 0 ? "RailL" : "RailR") + nr, &root.transform(), at);
            Mesh(rail, platform::MeshKind::Box, size, {look});
        }
        // Step 0 stands on the floor; beyond it, an unbuilt step is a hole between the rails. Its gate stands
        // inside the step's near end, clear of a racer standing on the step below.
        if (step.stairNr > 0) {
            const float nearEnd = step.visual.center.z - step.visual.size.z * 0.5f;
            const Vec3 size(step.visual.size.x, railTop, kGateThickness);
            GameObject& gate = Node(s, "Gate" + nr, &root.transform(),
                                    Vec3(step.visual.center.x, railTop * 0.5f, nearEnd + kGateInset));
            Volume(gate, Box{Vec3(0), size}, false);
            gate.SetActive(step.stairNr == 1);  // the lowest unbuilt step beyond the floor
            manager.Gates.emplace_back(gate);
        } else {
            manager.Gates.emplace_back();
        }
        GameObject& trigger = Node(s, "StepTrigger" + nr, &root.transform(), step.trigger.center);
        Volume(trigger, Box{Vec3(0), step.trigger.size}, true);
        auto& sc = trigger.AddComponent<StairLogSC>();
        sc.StairNr = step.stairNr;
        sc.StairManager = &manager;
    }
    // The solid rails: along both sides from the first step's near end to the top step's far end, as high as
    // the highest visible rail, solid whether the steps are built or not, so that nobody leaves a stair sideways.
    {
        float nearZ = 1e9f, farZ = -1e9f, top = 0, minX = 1e9f, maxX = -1e9f;
        for (const StepDef& step : d.steps) {
            nearZ = std::min(nearZ, step.visual.center.z - step.visual.size.z * 0.5f);
            farZ = std::max(farZ, step.visual.center.z + step.visual.size.z * 0.5f);
            top = std::max(top, step.visual.center.y + step.visual.size.y * 0.5f + d.railHeight);
            minX = std::min(minX, step.visual.center.x - step.visual.size.x * 0.5f);
            maxX = std::max(maxX, step.visual.center.x + step.visual.size.x * 0.5f);
        }
        holder.OpeningHalfWidth = std::max(-minX, maxX) + d.railThickness;
        for (float x : {minX - d.railThickness * 0.5f, maxX + d.railThickness * 0.5f}) {
            GameObject& rail = Node(s, x < minX ? "RailSolidL" : "RailSolidR", &root.transform(),
                                    Vec3(x, top * 0.5f, (nearZ + farZ) * 0.5f));
            Volume(rail, Box{Vec3(0), Vec3(d.railThickness, top, farZ - nearZ)}, false);
        }
    }
    GameObject& start = Node(s, "Start", &root.transform(), d.start.center);
    start.tag = Enemy::BridgeStartPos;
    Volume(start, Box{Vec3(0), d.start.size}, true);
    GameObject& end = Node(s, "EndBridge", &root.transform(), d.endBridge.center);
    end.tag = Enemy::BridgeEndPos;
    Volume(end, Box{Vec3(0), d.endBridge.size}, true);
    for (size_t i = 0; i < 2; ++i) {
        GameObject& flag = Node(s, i == 0 ? "Flag1" : "Flag2", &root.transform(), d.flags[i]);
        auto& m = Mesh(flag, platform::MeshKind::Box, Vec3(0.3f, 0.2f, 0.02f), {look});
        (i == 0 ? manager.Flag1 : manager.Flag2) = &m;
    }
    holder.StairManager = &manager;
    holder.StairStartPos = Node(s, "StairStartPos", &root.transform(), d.startAnchor);
    holder.StairEndPos = Node(s, "StairEndPos", &root.transform(), d.endAnchor);
    holder.NextFlorPos = Node(s, "NextFlorPos", &root.transform(), d.nextFloorAnchor);
    return root;
}

/// A coin floating above the ground. Its volume sits on the model, so a taken coin cannot be taken again.
void BuildCoin(Scene& s, Transform& parent, size_t index, const Vec3& at) {
    GameObject& root = Node(s, "Coin" + std::to_string(index), &parent, at);
    auto& coin = root.AddComponent<Coin>();
    GameObject& model = Node(s, "CoinModel", &root.transform());
    static const auto gold = Look("Coin", Color{1.0f, 0.8f, 0.15f, 1});
    Mesh(model, platform::MeshKind::Cylinder, Vec3(0.35f, 0.06f, 0.35f), {gold});
    model.transform().SetLocalEulerAngles({90, 0, 0});
    Volume(model, Box{Vec3(0), Vec3(0.4f, 0.4f, 0.4f)}, true);
    GameObject& burst = Node(s, "CoinBurst", &root.transform());
    auto& particles = burst.AddComponent<platform::ParticleSystem>();
    particles.color = Color{1.0f, 0.85f, 0.2f, 1};
    particles.duration = 0.5f;
    particles.playOnAwake = true;
    burst.SetActive(false);
    coin.CoinGameobject = model;
    coin.coinExplosion = burst;
}

GameObject& BuildMap(Scene& s, const MapDef& d) {
    GameObject& root = s.CreateObject("Map " + d.name);
    auto& cfg = root.AddComponent<MapConfig>();
    cfg.TreeSpawnPos = d.trees;
    cfg.EnemySpawnPos = d.enemies;
    cfg.StairSpawnPos = d.stairs;
    for (size_t i = 0; i < d.grounds.size(); ++i)
        SolidBlock(s, "Ground" + std::to_string(i), &root.transform(), d.grounds[i]);
    for (size_t i = 0; i < d.rails.size(); ++i)
        SolidBlock(s, "Rail" + std::to_string(i), &root.transform(), d.rails[i]);
    for (size_t i = 0; i < d.coins.size(); ++i) BuildCoin(s, root.transform(), i, d.coins[i]);
    return root;
}

GameObject& BuildFloor(Scene& s, const FloorDef& d) {
    GameObject& root = s.CreateObject("Floor " + d.name);
    auto& cfg = root.AddComponent<NextFloorConfig>();
    cfg.FloorNr = d.floorNr;
    if (!d.grounds.empty()) {
        cfg.NearEdgeZ = 1e9f;
        cfg.NearEdgeMinX = 1e9f;
        cfg.NearEdgeMaxX = -1e9f;
        for (const Block& g : d.grounds) {
            cfg.NearEdgeZ = std::min(cfg.NearEdgeZ, g.box.center.z - g.box.size.z * 0.5f);
            cfg.NearEdgeMinX = std::min(cfg.NearEdgeMinX, g.box.center.x - g.box.size.x * 0.5f);
            cfg.NearEdgeMaxX = std::max(cfg.NearEdgeMaxX, g.box.center.x + g.box.size.x * 0.5f);
        }
    }
    for (size_t i = 0; i < d.grounds.size(); ++i)
        SolidBlock(s, "Ground" + std::to_string(i), &root.transform(), d.grounds[i]);
    for (size_t i = 0; i < d.rails.size(); ++i)
        SolidBlock(s, "Rail" + std::to_string(i), &root.transform(), d.rails[i]);
    for (size_t i = 0; i < d.trees.size(); ++i)
        cfg.TreeSpawnFloor2Pos.emplace_back(Node(s, "TreePoint" + std::to_string(i), &root.transform(), d.trees[i]));
    for (size_t i = 0; i < d.stairs.size(); ++i)
        cfg.StairSpawnFloor2Pos.emplace_back(Node(s, "StairPoint" + std::to_string(i), &root.transform(), d.stairs[i]));
    return root;
}

GameObject& BuildEnemy(Scene& s, const Content& c, const RacerDef& d, const SharedAssets& assets,
                       const std::shared_ptr<const platform::AnimatorController>& drop) {
    GameObject& root = s.CreateObject(d.name);
    root.layer = kLayerAiPlayer;
    auto& en = root.AddComponent<Enemy>();
    root.AddComponent<platform::CharacterBody>(BodyOf(c.body));
    auto& anim = root.AddComponent<platform::Animator>();
    anim.SetController(assets.racer);
    en.anim = &anim;
    en.speed = d.speed;
    // Every copy gets its own colour material: a step belongs to the racer whose material it shows.
    en.DefPlayerMat = Look(d.material, d.color);
    GameObject& body = Node(s, "Body", &root.transform(), Vec3(0, c.body.height * 0.5f, 0));
    Mesh(body, platform::MeshKind::Capsule, Vec3(c.body.radius * 2, c.body.height, c.body.radius * 2),
         {en.DefPlayerMat});

    GameObject& contact = Node(s, "Contact", &root.transform());
    contact.tag = Enemy::EnemyCol;
    contact.layer = kLayerAiPlayer;
    en.EnCollider = &Volume(contact, d.contact, true);
    contact.AddComponent<Redirecter>().enemy = &en;

    GameObject& detector = Node(s, "Detector", &root.transform());
    detector.layer = kLayerAiPlayer;
    en.DetectorCol = &Volume(detector, d.detector, true);
    detector.AddComponent<Detector>().en = &en;

    RacerLogs(s, root, d, assets, drop, en.TreeLogs, en.DropableLogs, en.DropableAnim, en.DropAbleHolder);

    GameObject& axe = Node(s, "Axe", &root.transform(), Vec3(0.3f, 0.6f, 0.2f));
    Mesh(axe, platform::MeshKind::Box, Vec3(0.08f, 0.5f, 0.2f), {Look("Axe", {0.6f, 0.6f, 0.62f, 1})});
    en.Axe = axe;

    GameObject& tag = Node(s, "NameTag", &root.transform(), Vec3(0, c.body.height + 0.5f, 0));
    auto& name = tag.AddComponent<NameHolder>();
    GameObject& text = Node(s, "Text", &tag.transform());
    auto& label = text.AddComponent<platform::WorldText>();
    label.size = 0.3f;
    label.color = d.color;
    name.TextName = text;
    en.nameH = &name;
    return root;
}

GameObject& BuildPodium(Scene& s, const PodiumDef& d) {
    GameObject& root = s.CreateObject("Podium");
    auto& finish = root.AddComponent<FinishSC>();
    SolidBlock(s, "Base", &root.transform(), d.base);
    finish.Rank1Pos = Node(s, "Rank1", &root.transform(), d.ranks[0]);
    finish.Rank2Pos = Node(s, "Rank2", &root.transform(), d.ranks[1]);
    finish.Rank3Pos = Node(s, "Rank3", &root.transform(), d.ranks[2]);
    return root;
}

}  // namespace

std::shared_ptr<const SharedAssets> MakeAssets(const Content& c) {
    auto a = std::make_shared<SharedAssets>();
    a->racer = std::make_shared<const platform::AnimatorController>(RacerController());
    a->tree = std::make_shared<const platform::AnimatorController>(TreeController());
    a->log = Look("Log", {0.62f, 0.42f, 0.22f, 1});
    for (const TreeKindDef& k : c.trees) {
        SharedAssets::TreeLooks looks;
        looks.trunk = Look(k.name + " trunk", k.trunk.color);
        looks.top = Look(k.name, k.top.color);
        looks.seeThrough = Look(k.name + " see-through", k.seeThrough, "Transparent");
        looks.cut = Look(k.name + " cut", k.cutColor);
        looks.none = Look(k.name + " none", {0, 0, 0, 0}, "Transparent");
        looks.log = a->log;
        a->trees.push_back(looks);
        for (size_t h = 0; h < 2; ++h)
            a->logHolders.push_back(std::make_shared<const platform::AnimatorController>(HolderController(k, h)));
    }
    a->dropSets.push_back(std::make_shared<const platform::AnimatorController>(DropController(c.player, c.player.name)));
    for (const RacerDef& e : c.enemies)
        a->dropSets.push_back(std::make_shared<const platform::AnimatorController>(DropController(e, e.name)));
    for (const StairDef& st : c.stairs) a->stairs.push_back(Look(st.name, st.color));
    return a;
}

GameTemplates MakeTemplates(std::shared_ptr<const Content> content, std::shared_ptr<const SharedAssets> assets) {
    GameTemplates t;
    const Content& c = *content;
    for (size_t k = 0; k < c.trees.size(); ++k)
        t.trees.push_back([content, assets, k](Scene& s) -> GameObject& {
            return BuildTree(s, content->trees[k], assets->trees[k], assets->tree, assets->logHolders[2 * k],
                             assets->logHolders[2 * k + 1]);
        });
    for (size_t k = 0; k < c.maps.size(); ++k)
        t.maps.push_back([content, k](Scene& s) -> GameObject& { return BuildMap(s, content->maps[k]); });
    for (size_t k = 0; k < c.floor2.size(); ++k)
        t.floor2.push_back([content, k](Scene& s) -> GameObject& { return BuildFloor(s, content->floor2[k]); });
    for (size_t k = 0; k < c.floor3.size(); ++k)
        t.floor3.push_back([content, k](Scene& s) -> GameObject& { return BuildFloor(s, content->floor3[k]); });
    for (size_t k = 0; k < c.enemies.size(); ++k)
        t.enemies.push_back([content, assets, k](Scene& s) -> GameObject& {
            return BuildEnemy(s, *content, content->enemies[k], *assets, assets->dropSets[k + 1]);
        });
    for (size_t k = 0; k < c.stairs.size(); ++k)
        t.stairs.push_back([content, assets, k](Scene& s) -> GameObject& {
            return BuildStair(s, content->stairs[k], assets->stairs[k]);
        });
    t.podium = [content](Scene& s) -> GameObject& { return BuildPodium(s, content->podium); };
    return t;
}

std::optional<platform::MeshKind> AxeHeadMesh(const std::string& name) {
    using platform::MeshKind;
    if (name == "Box") return MeshKind::Box;
    if (name == "Cone") return MeshKind::Cone;
    if (name == "Cylinder") return MeshKind::Cylinder;
    if (name == "Sphere") return MeshKind::Sphere;
    if (name == "Capsule") return MeshKind::Capsule;
    return std::nullopt;
}

GameObject& BuildAxeModel(Scene& s, const ShopSlotDef& slot, Transform* parent, float scale) {
    GameObject& model = Node(s, "Axe" + std::to_string(slot.ListNr), parent);
    model.transform().SetLocalScale(Vec3(scale));
    GameObject& handle = Node(s, "Handle", &model.transform());
    Mesh(handle, platform::MeshKind::Cylinder, Vec3(0.05f, 0.55f, 0.05f), {Look("AxeHandle", {0.45f, 0.3f, 0.15f, 1})});
    // The head sits at the top of the handle, its blade forward (+z).
    const platform::MeshKind head = AxeHeadMesh(slot.head).value_or(platform::MeshKind::Box);
    Vec3 size(0.07f, 0.16f, 0.24f);
    if (head == platform::MeshKind::Cone || head == platform::MeshKind::Cylinder) size = Vec3(0.2f, 0.12f, 0.2f);
    if (head == platform::MeshKind::Sphere || head == platform::MeshKind::Capsule) size = Vec3(0.16f, 0.2f, 0.16f);
    GameObject& blade = Node(s, "Head", &model.transform(), Vec3(0, 0.2f, 0.07f));
    Mesh(blade, head, size, {Look(slot.Skin_Name, slot.color)});
    model.SetActive(false);
    return model;
}

GameObject& BuildPlayer(Scene& s, const Content& c, const SharedAssets& assets) {
    const RacerDef& d = c.player;
    GameObject& root = s.CreateObject(d.name);
    root.layer = kLayerPlayer;
    root.transform().SetLocalPosition(d.spawn);
    auto& pl = root.AddComponent<Player>();
    root.AddComponent<platform::CharacterBody>(BodyOf(c.body));
    auto& anim = root.AddComponent<platform::Animator>();
    anim.SetController(assets.racer);
    pl.anim = &anim;
    pl.speed = d.speed;
    pl.MinMovZ = d.minMovZ;
    pl.MaxMovZ = d.maxMovZ;
    pl.DefPlayerMat = Look(d.material, d.color);
    GameObject& body = Node(s, "Body", &root.transform(), Vec3(0, c.body.height * 0.5f, 0));
    Mesh(body, platform::MeshKind::Capsule, Vec3(c.body.radius * 2, c.body.height, c.body.radius * 2),
         {pl.DefPlayerMat});

    GameObject& contact = Node(s, "Contact", &root.transform());
    contact.tag = "PlCol";
    contact.layer = kLayerPlayer;
    pl.PlayerCollider = &Volume(contact, d.contact, true);
    GameObject& pickup = Node(s, "Pickup", &root.transform());
    pickup.tag = "Player";
    pickup.layer = kLayerPlayer;
    Volume(pickup, d.pickup, true);

    RacerLogs(s, root, d, assets, assets.dropSets[0], pl.TreeLogs, pl.DropableLogs, pl.DropableAnim, pl.DropAbleHolder);

    GameObject& axe = Node(s, "Axe", &root.transform(), Vec3(0.3f, 0.6f, 0.2f));
    pl.Axe = axe;
    for (const ShopSlotDef& slot : c.shop.slots) BuildAxeModel(s, slot, &axe.transform());
    auto effect = [&](const char* name, Color color, bool loop) -> platform::ParticleSystem& {
        GameObject& o = Node(s, name, &root.transform());
        auto& p = o.AddComponent<platform::ParticleSystem>();
        p.color = color;
        p.loop = loop;
        return p;
    };
    pl.TreeHit1 = &effect("TreeHit1", {0.9f, 0.8f, 0.5f, 1}, false);
    pl.VictoryParticle = &effect("VictoryParticle", {1, 0.85f, 0.2f, 1}, false);
    pl.FireworkParticle = &effect("FireworkParticle", {0.9f, 0.3f, 0.6f, 1}, true);
    return root;
}

}  // namespace content
