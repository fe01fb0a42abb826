#pragma once
// Records the world keeps per volume and per body. Only the physics sources include this; Bullet types stay
// inside the physics folder.
#include "platform/core/GameObject.h"
#include "platform/core/TransformWatcher.h"
#include "platform/physics/Obb.h"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class CharacterBody;
class Collider;
class PhysicsWorld;
class RigidBody;

namespace detail {

struct BodyRecord;
struct ObjectWatch;

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct VolumeRecord {
    Collider* collider = nullptr;
    GameObject* object = nullptr;
    uint64_t serial = 0;
    size_t index = 0;  // position in the world's volume list

    BodyRecord* body = nullptr;  // the body it moves with; none for a static volume
    ObjectWatch* watch = nullptr;
    bool needsResolve = true;  // find the body again and put the solid where it belongs
    bool refilter = false;     // what decides its pairs changed: sort its pairs again
    bool boundsDirty = true;
    bool moved = true;    // its transform changed since the world last placed it
    bool queued = false;  // on the world's list of volumes to look at before the next step

    // The shape as last taken from the collider.
    bool trigger = false;
    int layer = 0;
    Vec3 size{0}, center{0}, scale{0};
    bool shapeValid = false;
    bool badShapeLogged = false;
    bool badLayerLogged = false;

    Obb obb;
    Vec3 aabbMin{0}, aabbMax{0};
    uint64_t boundsRevision = 0;         // the world's bounds revision when obb was last worked out
    btBroadphaseProxy* proxy = nullptr;  // in the volume broadphase

    // Solids only: the Bullet shape, and either a static object of its own or a child of its body's compound.
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btCollisionObject> staticObject;
    bool inCompound = false;
    btTransform childTransform = btTransform::getIdentity();
};

enum class BodyKind { Rigid, Character };

struct BodyRecord {
    PhysicsWorld* world = nullptr;
    BodyKind kind = BodyKind::Rigid;
    RigidBody* rigid = nullptr;
    CharacterBody* character = nullptr;
    GameObject* object = nullptr;
    size_t index = 0;

    std::unique_ptr<btRigidBody> bt;
    std::unique_ptr<btCompoundShape> compound;   // rigid bodies
    std::unique_ptr<btCapsuleShape> capsule;     // racer bodies: the capsule others meet
    std::unique_ptr<btCapsuleShape> sweepShape;  // racer bodies: the capsule less its skin
    std::unique_ptr<btCollisionObject> probe;    // racer bodies: carries sweepShape for contact tests
    std::vector<VolumeRecord*> volumes;          // volumes moving with it
    ObjectWatch* watch = nullptr;
    bool inWorld = false;
    bool shapeDirty = true;
    bool readd = false;
    bool moved = false;    // rigid bodies: its transform was changed by code since the world placed it
    uint64_t version = 0;  // racer bodies: the transform version the mover last saw
    int layer = 0;
    btTransform preStep = btTransform::getIdentity();  // pose before the step, for frozen axes

    // Racer bodies.
    bool placed = false;
    Vec3 resolved{0};  // object position after the last step
    float verticalSpeed = 0;
    bool grounded = false;
    uint64_t solidRevision = 0;
};

// What the world keeps per object with volumes or a body: it watches the object's transform, so that a step
// looks at what moved rather than at everything.
struct ObjectWatch final : TransformWatcher {
    GameObject* object = nullptr;
    std::vector<VolumeRecord*> volumes;           // on the object itself
    BodyRecord* body = nullptr;                   // on the object itself
    std::vector<VolumeRecord*>* queue = nullptr;  // the world's list of volumes to look at

    void TransformChanged(Transform& changed) override;
};

}  // namespace detail
}  // namespace platform
