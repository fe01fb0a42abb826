#include "content/CourseTemplates.h"

#include "ai/Enemy.h"
#include "content/TemplateParts.h"
#include "course/Coin.h"
#include "course/LogHolderScript.h"
#include "course/LogScript.h"
#include "course/StairHolder.h"
#include "course/StairLogSC.h"
#include "course/StairManager.h"
#include "course/TreeHolder.h"
#include "course/TreeSC.h"
#include "level/MapConfig.h"
#include "level/NextFloorConfig.h"
#include "player/FinishSC.h"

#include "platform/anim/Animator.h"
#include "platform/core/Trig.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/GhostOf.h"
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <string>

namespace content {

using platform::GameObject;
using platform::Scene;
using platform::Transform;

namespace {

constexpr float kGateThickness = 0.05f;
constexpr float kGateInset = 0.2f;  // from a step's near end; a racer on the step below reaches 0 at most

/// A coin floating above the ground. Its volume and its code sit on the model: the volume reports to the code
/// on its own object, and hidden with the model once taken, so a taken coin cannot be taken again.
void BuildCoin(Scene& s, Transform& parent, size_t index, const Vec3& at) {
    GameObject& root = Node(s, "Coin" + std::to_string(index), &parent, at);
    GameObject& model = Node(s, "CoinModel", &root.transform());
    auto& coin = model.AddComponent<Coin>();
    static const auto gold = Look("Coin", Color{1.0f, 0.8f, 0.15f, 1});
    Mesh(model, platform::MeshKind::Cylinder, Vec3(0.35f, 0.06f, 0.35f), {gold}).castsShadow = true;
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

}  // namespace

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
    auto& mesh1 =
        Mesh(trunkMesh, platform::MeshKind::Cylinder, kind.trunk.box.size, {looks.trunk, looks.trunk});
    mesh1.castsShadow = true;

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
            script.logs.emplace_back(LogPiece(s, &ho.transform(), static_cast<int>(i), pieces[i],
                                              kind.pieceSize, looks.log, false));
        ho.SetActive(false);
        holders[h] = &script;
        holderAnims[h] = &hanim;
    }

    holder.treeSC = &tree;
    holder.TreeMesh = &mesh1;
    holder.TreeMesh2 = &mesh2;
    holder.Normal = looks.top;
    holder.TrunkNormal = looks.trunk;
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
    float belowTop = 0;  // the top of the step below; the stair's foot stands at its origin's height
    for (const StepDef& step : d.steps) {
        const std::string nr = std::to_string(step.stairNr);
        GameObject& visual = Node(s, "Step" + nr, &root.transform(), step.visual.center);
        manager.StairsN.emplace_back(&Mesh(visual, platform::MeshKind::Box, step.visual.size, {look}));
        Volume(visual, Box{Vec3(0), step.visual.size}, false);
        visual.SetActive(false);  // unbuilt steps are hidden and not solid
        // A pale outline of the tread and riser where the step will stand, drawn only while the step is not
        // built: the top of the step as high as it rises over the one below, so that an unbuilt flight reads
        // as pale steps rather than a stack of see-through columns.
        static const auto ghostLook = Look("Step outline", Color{1, 1, 1, 0.22f}, "Transparent");
        const float top = step.visual.center.y + step.visual.size.y * 0.5f;
        const float rise =
            top - belowTop > 0 ? std::min(top - belowTop, step.visual.size.y) : step.visual.size.y;
        belowTop = top;
        GameObject& ghost = Node(s, "StepOutline" + nr, &root.transform(),
                                 step.visual.center + Vec3(0, (step.visual.size.y - rise) * 0.5f, 0));
        Mesh(ghost, platform::MeshKind::Box, Vec3(step.visual.size.x, rise, step.visual.size.z), {ghostLook});
        ghost.AddComponent<platform::GhostOf>().target = &visual;
        const float railTop = step.visual.center.y + step.visual.size.y * 0.5f + d.railHeight;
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
    // the highest visible rail, solid whether the steps are built or not, so that nobody leaves a stair
    // sideways.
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
        // The rails as seen: on each side a handrail along the flight, as high over the steps' line as the
        // rail rises over a step, held by a post at the foot and one at the top.
        const StepDef& first = d.steps.front();
        const StepDef& last = d.steps.back();
        const Vec3 foot(0, first.visual.center.y + first.visual.size.y * 0.5f + d.railHeight,
                        first.visual.center.z - first.visual.size.z * 0.5f);
        const Vec3 head(0, last.visual.center.y + last.visual.size.y * 0.5f + d.railHeight,
                        last.visual.center.z + last.visual.size.z * 0.5f);
        const Vec3 along = head - foot;
        const float length = glm::length(along);
        // Turned about x from lying along +z to along the flight.
        const platform::Quat pitch =
            platform::math::AngleAxis(-platform::math::Atan2(along.y, along.z), {1, 0, 0});
        for (float x : {minX - d.railThickness * 0.5f, maxX + d.railThickness * 0.5f}) {
            const char* side = x < minX ? "L" : "R";
            GameObject& rail = Node(s, std::string("Handrail") + side, &root.transform(),
                                    Vec3(x, 0, 0) + (foot + head) * 0.5f);
            rail.transform().SetLocalRotation(pitch);
            Mesh(rail, platform::MeshKind::Box, Vec3(d.railThickness, 0.12f, length), {look});
            for (const Vec3& at : {foot, head}) {
                GameObject& post =
                    Node(s, std::string("RailPost") + side, &root.transform(), Vec3(x, at.y * 0.5f, at.z));
                Mesh(post, platform::MeshKind::Box,
                     Vec3(d.railThickness * 1.4f, at.y, d.railThickness * 1.4f), {look});
            }
        }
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
        cfg.TreeSpawnFloor2Pos.emplace_back(
            Node(s, "TreePoint" + std::to_string(i), &root.transform(), d.trees[i]));
    for (size_t i = 0; i < d.stairs.size(); ++i)
        cfg.StairSpawnFloor2Pos.emplace_back(
            Node(s, "StairPoint" + std::to_string(i), &root.transform(), d.stairs[i]));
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

}  // namespace content
