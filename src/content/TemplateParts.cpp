/*
 * Assembles scene objects in steps: an object is placed under its parent, then gets a mesh and a
 * collider as components. SolidBlock and LogPiece run these steps in one go. The references
 * returned let a caller go on wiring what was just added.
 */
#include "content/TemplateParts.h"

#include "course/LogScript.h"

#include "platform/physics/RigidBody.h"

namespace content {

using platform::GameObject;
using platform::Scene;
using platform::Transform;

std::shared_ptr<platform::Material> Look(const std::string& name, Color color, const char* shader) {
    return std::make_shared<platform::Material>(name, color, shader);
}

GameObject& Node(Scene& s, const std::string& name, Transform* parent, const Vec3& local) {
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

platform::BoxCollider& Volume(GameObject& o, const Box& box, bool trigger, const Vec3& origin) {
    platform::BoxColliderDef def;
    def.size = box.size;
    // The collider's centre is relative to the object, so a box centred at y 3 with its origin at
    // y 1 gets centre y 2.
    def.center = box.center - origin;
    def.isTrigger = trigger;
    return o.AddComponent<platform::BoxCollider>(def);
}

GameObject& SolidBlock(Scene& s, const std::string& name, Transform* parent, const Block& b) {
    GameObject& o = Node(s, name, parent, b.box.center);
    Mesh(o, platform::MeshKind::Box, b.box.size, {Look(name, b.color)});
    // The node already stands at the box centre; passing that centre again would shift the
    // collider off the mesh.
    Volume(o, Box{Vec3(0), b.box.size}, false);
    return o;
}

LogScript& LogPiece(Scene& s, Transform* parent, int index, const Vec3& local, const Vec3& size,
                    const std::shared_ptr<platform::Material>& look, bool loose) {
    GameObject& o = Node(s, "Log" + std::to_string(index), parent, local);
    o.tag = loose ? "Logs" : "Untagged";
    Mesh(o, platform::MeshKind::Cylinder, size, {look, look}).castsShadow = true;
    Volume(o, Box{Vec3(0), size}, true);
    platform::RigidBodyDef body;
    body.isKinematic = true;
    body.useGravity = false;
    auto& rg = o.AddComponent<platform::RigidBody>(body);
    auto& log = o.AddComponent<LogScript>();
    log.rg = &rg;
    // While this is false, LogScript ignores contacts and the piece flies only through CutByPlayer
    // or CutByEnemy.
    log.PlayerLog = loose;
    o.SetActive(false);
    return log;
}

}  // namespace content
