/*
 * Assembles the racers' object trees: a root object carrying the behaviour and character body,
 * with child nodes for the drawn body, the touch volumes, the log stack, the drop set and the axe.
 * BuildEnemy and BuildPlayer each add their behaviour component first, then fill its fields with
 * references to the parts as these are made. RacerLogs, BodyMesh and BodyOf do the work common to
 * both, so a change there alters every racer. Parts that depend on play, such as stack slots and
 * axe skins, are built up front and left inactive or disabled. The axe models can also be built on
 * their own, under any parent and at any scale.
 */
#include "content/RacerTemplates.h"

#include "ai/Detector.h"
#include "ai/Enemy.h"
#include "ai/Redirecter.h"
#include "content/GameLayers.h"
#include "content/TemplateParts.h"
#include "course/LogScript.h"
#include "level/NameHolder.h"
#include "player/Player.h"
#include "presentation/RacerSounds.h"

#include "platform/anim/Animator.h"
#include "platform/physics/CharacterBody.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/ScreenClutter.h"
#include "platform/ui/WorldText.h"

#include <string>

namespace content {

using platform::GameObject;
using platform::Scene;
using platform::Transform;

namespace {

constexpr int kLayerPlayer = GameLayers::kPlayer;
constexpr int kLayerAiPlayer = GameLayers::kAiPlayer;

/// Stack slots and drop set, shared by both kinds of racer.
void RacerLogs(Scene& s, GameObject& root, const RacerDef& r, const SharedAssets& assets,
               const std::shared_ptr<const platform::AnimatorController>& drop,
               std::vector<platform::Ref<GameObject>>& slots, std::vector<platform::Ref<LogScript>>& pieces,
               platform::Ref<platform::Animator>& dropAnim, platform::Ref<GameObject>& dropHolder) {
    // The last four parameters are the caller's own fields, Enemy's or Player's, and are filled in
    // place. The vectors are appended to, not cleared, so they must come in empty and this may run
    // once per racer.
    GameObject& stack = Node(s, "Stack", &root.transform());
    slots.reserve(r.stackSlots);
    // Slots run from the bottom up, and index i in the list is the i-th log of the stack. With a
    // stackStep of 0.1, slot 3 sits 0.3 above stackBase.
    for (int i = 0; i < r.stackSlots; ++i) {
        GameObject& slot = Node(s, "Slot" + std::to_string(i), &stack.transform(),
                                r.stackBase + Vec3(0, r.stackStep * static_cast<float>(i), 0));
        Mesh(slot, platform::MeshKind::Cylinder, Vec3(0.32f, 0.08f, 0.08f), {assets.log, assets.log})
            .castsShadow = true;
        // Every slot starts hidden, so a new racer carries no visible logs until slots are
        // activated.
        slot.SetActive(false);
        slots.emplace_back(slot);
    }
    GameObject& holder = Node(s, "DropSet", &root.transform());
    auto& anim = holder.AddComponent<platform::Animator>();
    anim.SetController(drop);
    // The controller is set but the animator stays disabled, so the drop does not play when the
    // racer appears; whoever starts a drop has to enable it through dropAnim.
    anim.SetEnabled(false);
    dropAnim = &anim;
    dropHolder = holder;
    pieces.reserve(r.dropPieces);
    for (int i = 0; i < r.dropPieces; ++i)
        pieces.emplace_back(
            LogPiece(s, &holder.transform(), i, Vec3(0, 0.8f, 0), Vec3(0.32f, 0.1f, 0.1f), assets.log, true));
}

/// The visible body: a capsule of the racers' shared size, standing on the feet, in the racer's own colour,
/// and a head in the same colour on top, a little forward, clear of the log stack carried on the back. Drawn
/// only: what holds and touches a racer is its character body and its volumes.
void BodyMesh(Scene& s, GameObject& root, const BodyDef& b, const std::shared_ptr<platform::Material>& look) {
    // The mesh is centred on its node, so half the height puts the capsule's lower end at the
    // root's origin, which is the racer's feet.
    GameObject& body = Node(s, "Body", &root.transform(), Vec3(0, b.height * 0.5f, 0));
    Mesh(body, platform::MeshKind::Capsule, Vec3(b.radius * 2, b.height, b.radius * 2), {look}).castsShadow =
        true;
    // The head sinks slightly into the body so that no gap shows. With a radius of 0.25 and a
    // height of 1, the head's radius is 0.18 and its centre is at 1.099, so its underside is at
    // 0.919, inside the capsule.
    const float headRadius = b.radius * 0.72f;
    GameObject& head =
        Node(s, "Head", &root.transform(), Vec3(0, b.height + headRadius * 0.55f, b.radius * 0.25f));
    Mesh(head, platform::MeshKind::Sphere, Vec3(headRadius * 2), {look});
}

// Uses the same radius, height and half-height centre as BodyMesh, so the collision shape and the
// drawn capsule coincide. Change both together.
platform::CharacterBodyDef BodyOf(const BodyDef& b) {
    platform::CharacterBodyDef def;
    def.radius = b.radius;
    def.height = b.height;
    def.center = Vec3(0, b.height * 0.5f, 0);
    def.stepHeight = b.stepHeight;
    return def;
}

}  // namespace

// Unlike BuildPlayer, this sets no position and takes the drop controller from the caller, so
// enemies can differ in how their logs fall.
GameObject& BuildEnemy(Scene& s, const Content& c, const RacerDef& d, const SharedAssets& assets,
                       const std::shared_ptr<const platform::AnimatorController>& drop) {
    GameObject& root = s.CreateObject(d.name);
    root.layer = kLayerAiPlayer;
    auto& en = root.AddComponent<Enemy>();
    root.AddComponent<platform::CharacterBody>(BodyOf(c.body));
    auto& anim = root.AddComponent<platform::Animator>();
    anim.SetController(assets.racer);
    root.AddComponent<RacerSounds>();
    en.anim = &anim;
    en.speed = d.speed;
    // Every copy gets its own colour material: a step belongs to the racer whose material it shows.
    en.DefPlayerMat = Look(d.material, d.color);
    BodyMesh(s, root, c.body, en.DefPlayerMat);

    // The contact and detector volumes sit on child objects of their own, each beside the script
    // that goes with it. Those scripts reach the racer through the back reference set here, so a
    // new volume script needs the same wiring.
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

    // A single plain box, where the player gets one model for each shop slot.
    GameObject& axe = Node(s, "Axe", &root.transform(), Vec3(0.3f, 0.6f, 0.2f));
    Mesh(axe, platform::MeshKind::Box, Vec3(0.08f, 0.5f, 0.2f), {Look("Axe", {0.6f, 0.6f, 0.62f, 1})});
    en.Axe = axe;

    // The head's top is 1.55 head radii above the body, which is about 1.12 body radii. The 0.5
    // offset therefore keeps the tag's origin above the head as long as the body radius stays
    // below about 0.44.
    GameObject& tag = Node(s, "NameTag", &root.transform(), Vec3(0, c.body.height + 0.5f, 0));
    auto& name = tag.AddComponent<NameHolder>();
    GameObject& text = Node(s, "Text", &tag.transform());
    auto& label = text.AddComponent<platform::WorldText>();
    label.size = 0.3f;
    label.color = platform::clutter::ReadableOverBlack(d.color);
    label.givesWay = true;
    name.TextName = text;
    en.nameH = &name;
    return root;
}

// Follows the same steps as BuildEnemy, with a spawn point, sideways limits, a pickup volume and
// effects added, and no detector or name tag.
GameObject& BuildPlayer(Scene& s, const Content& c, const SharedAssets& assets) {
    const RacerDef& d = c.player;
    GameObject& root = s.CreateObject(d.name);
    root.layer = kLayerPlayer;
    // The root has no parent, so this local position is also its place in the world.
    root.transform().SetLocalPosition(d.spawn);
    auto& pl = root.AddComponent<Player>();
    root.AddComponent<platform::CharacterBody>(BodyOf(c.body));
    auto& anim = root.AddComponent<platform::Animator>();
    anim.SetController(assets.racer);
    root.AddComponent<RacerSounds>();
    pl.anim = &anim;
    pl.speed = d.speed;
    pl.MinMovZ = d.minMovZ;
    pl.MaxMovZ = d.maxMovZ;
    pl.DefPlayerMat = Look(d.material, d.color);
    BodyMesh(s, root, c.body, pl.DefPlayerMat);

    // The player has two volumes on the same layer, told apart by their tags. The strings must
    // match what other code compares against.
    GameObject& contact = Node(s, "Contact", &root.transform());
    contact.tag = "PlCol";
    contact.layer = kLayerPlayer;
    pl.PlayerCollider = &Volume(contact, d.contact, true);
    GameObject& pickup = Node(s, "Pickup", &root.transform());
    pickup.tag = "Player";
    pickup.layer = kLayerPlayer;
    Volume(pickup, d.pickup, true);

    // The player uses the first drop set, so assets.dropSets must hold at least one entry.
    RacerLogs(s, root, d, assets, assets.dropSets[0], pl.TreeLogs, pl.DropableLogs, pl.DropableAnim,
              pl.DropAbleHolder);

    GameObject& axe = Node(s, "Axe", &root.transform(), Vec3(0.3f, 0.6f, 0.2f));
    pl.Axe = axe;
    // BuildAxeModel returns each model hidden, so the axe node shows nothing until one skin's
    // model is activated.
    for (const ShopSlotDef& slot : c.shop.slots) BuildAxeModel(s, slot, &axe.transform());
    // Each effect is a child of the root, so it moves with the player. Only the firework loops.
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

// The match is exact, including case: "Cone" gives a mesh, "cone" gives none. The empty result
// lets a caller tell an unknown name from a real box.
std::optional<platform::MeshKind> AxeHeadMesh(const std::string& name) {
    using platform::MeshKind;
    if (name == "Box") return MeshKind::Box;
    if (name == "Cone") return MeshKind::Cone;
    if (name == "Cylinder") return MeshKind::Cylinder;
    if (name == "Sphere") return MeshKind::Sphere;
    if (name == "Capsule") return MeshKind::Capsule;
    return std::nullopt;
}

// The model is named after the slot's ListNr, so slot 3 becomes "Axe3"; ListNr should be unique
// among models under one parent. The scale is set on the model node, so handle and head grow
// together and keep their relative places.
GameObject& BuildAxeModel(Scene& s, const ShopSlotDef& slot, Transform* parent, float scale) {
    GameObject& model = Node(s, "Axe" + std::to_string(slot.ListNr), parent);
    model.transform().SetLocalScale(Vec3(scale));
    GameObject& handle = Node(s, "Handle", &model.transform());
    Mesh(handle, platform::MeshKind::Cylinder, Vec3(0.05f, 0.55f, 0.05f),
         {Look("AxeHandle", {0.45f, 0.3f, 0.15f, 1})})
        .castsShadow = true;
    // The head sits at the top of the handle, its blade forward (+z).
    const platform::MeshKind head = AxeHeadMesh(slot.head).value_or(platform::MeshKind::Box);
    // These are the box's proportions, also used for an unknown name; the other shapes replace
    // them below. Centred at 0.2, a box head spans heights 0.12 to 0.28 and so just covers the
    // handle's top at 0.275.
    Vec3 size(0.07f, 0.16f, 0.24f);
    if (head == platform::MeshKind::Cone || head == platform::MeshKind::Cylinder)
        size = Vec3(0.2f, 0.12f, 0.2f);
    if (head == platform::MeshKind::Sphere || head == platform::MeshKind::Capsule)
        size = Vec3(0.16f, 0.2f, 0.16f);
    GameObject& blade = Node(s, "Head", &model.transform(), Vec3(0, 0.2f, 0.07f));
    // A round head casts a shadow as the handle does; a flat blade does not.
    Mesh(blade, head, size, {Look(slot.Skin_Name, slot.color)}).castsShadow =
        head == platform::MeshKind::Cylinder || head == platform::MeshKind::Capsule;
    model.SetActive(false);
    return model;
}

}  // namespace content
