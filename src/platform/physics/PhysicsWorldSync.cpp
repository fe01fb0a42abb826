// Before a step or a query, the world is made to match the scene: bodies are created and placed where code
// moved them, volumes find the body they move with and their solids follow, and volume bounds are worked out
// again only for volumes whose transform changed. After the step, dynamic bodies write their poses back.
// Only what changed is looked at: the volumes queued by their transforms' watches (and new, re-sorted or
// re-parented ones), in the order of the volume list; shapes and layers are compared for every volume only
// after a write to a watched collider or layer field.
#include "platform/core/Log.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <string>

namespace platform {

using namespace detail;

namespace {

constexpr float kMinHalfExtent = 0.001f;  // Bullet needs a box with some thickness

struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!obj->isStaticOrKinematicObject()) obj->activate(true);
        return true;
    }
};

btTransform PoseOf(const Transform& t) { return btTransform(ToBt(t.rotation()), ToBt(t.position())); }

bool Same(const Obb& a, const Obb& b) {
    return a.center == b.center && a.halfExtents == b.halfExtents && a.axes[0] == b.axes[0] &&
           a.axes[1] == b.axes[1] && a.axes[2] == b.axes[2];
}

}  // namespace

void PhysicsWorld::Impl::Sync() {
    uint64_t writes = WatchedWrites::Count();
    fieldsWritten = writes != fieldWrites;
    fieldWrites = writes;
    CheckLayerMatrix();
    SyncBodies();
    SyncVolumes();
    FinishBodyShapes();
    // Every change so far is taken in; the next one queues its volumes again.
    Transform::ChangesSeen();
}

void PhysicsWorld::Impl::CheckLayerMatrix() {
    uint64_t version = Physics::LayerMatrixVersion();
    if (version == matrixVersion) return;
    matrixVersion = version;
    for (auto& v : volumes) {
        v->refilter = true;
        if (v->staticObject) v->needsResolve = true;  // re-added so the dynamics pairs are sorted again
        Queue(*v);
    }
    for (auto& b : bodies) b->readd = true;
}

void PhysicsWorld::Impl::WakeAround(btVector3 mn, btVector3 mx) {
    btVector3 pad(0.05f, 0.05f, 0.05f);
    WakeCallback wake;
    solidBroadphase.aabbTest(mn - pad, mx + pad, wake);
}

void PhysicsWorld::Impl::CreateBody(BodyRecord& b) {
    btTransform pose = PoseOf(b.object->transform());
    if (b.kind == BodyKind::Rigid) {
        b.compound = std::make_unique<btCompoundShape>(false, 0);
        btRigidBody::btRigidBodyConstructionInfo info(b.rigid->m_def.mass, nullptr, b.compound.get());
        info.m_angularDamping = 0.05f;
        b.bt = std::make_unique<btRigidBody>(info);
        b.bt->setWorldTransform(pose);
        b.bt->setInterpolationWorldTransform(pose);
        b.bt->setLinearVelocity(ToBt(b.rigid->m_def.velocity));
        b.bt->setAngularVelocity(ToBt(b.rigid->m_angularVelocity));
    } else {
        const CharacterBodyDef& d = b.character->m_def;
        float cylinder = std::max(0.0f, d.height - 2 * d.radius);
        b.capsule = std::make_unique<btCapsuleShape>(d.radius, cylinder);
        b.sweepShape = std::make_unique<btCapsuleShape>(d.radius - d.skinWidth, cylinder);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.capsule.get());
        b.bt = std::make_unique<btRigidBody>(info);
        b.bt->setCollisionFlags(b.bt->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.bt->setActivationState(DISABLE_DEACTIVATION);
        btTransform capsulePose(btQuaternion::getIdentity(), pose.getOrigin() + ToBt(d.center));
        b.bt->setWorldTransform(capsulePose);
        b.bt->setInterpolationWorldTransform(capsulePose);
        b.probe = std::make_unique<btCollisionObject>();
        b.probe->setCollisionShape(b.sweepShape.get());
    }
    b.bt->setUserPointer(&b);
    b.layer = LayerOf(*b.object);
    b.bt->setUserIndex(b.layer);
    b.version = b.object->transform().Version();
    b.moved = false;
    ApplySettings(b);
    dynamics.addRigidBody(b.bt.get());
    b.inWorld = true;
}

void PhysicsWorld::Impl::ApplySettings(BodyRecord& b) {
    if (b.kind != BodyKind::Rigid || !b.bt) return;
    const RigidBodyDef& d = b.rigid->m_def;
    bool in = b.inWorld;
    if (in) dynamics.removeRigidBody(b.bt.get());
    btRigidBody& body = *b.bt;
    int flags = body.getCollisionFlags();
    if (d.isKinematic) {
        body.setMassProps(0, btVector3(0, 0, 0));
        // Not static: a kinematic body that stops moving may then sleep like any other.
        flags = (flags | btCollisionObject::CF_KINEMATIC_OBJECT) & ~btCollisionObject::CF_STATIC_OBJECT;
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        btVector3 inertia(0, 0, 0);
        if (b.compound->getNumChildShapes() > 0) b.compound->calculateLocalInertia(d.mass, inertia);
        body.setMassProps(d.mass, inertia);
        flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    }
    body.setCollisionFlags(flags);
    body.updateInertiaTensor();
    if (d.useGravity && !d.isKinematic) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(ToBt(owner.m_gravity));
    } else {
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    Constraints c = d.constraints;
    body.setLinearFactor(btVector3(HasAny(c, Constraints::FreezePositionX) ? 0.0f : 1.0f,
                                   HasAny(c, Constraints::FreezePositionY) ? 0.0f : 1.0f,
                                   HasAny(c, Constraints::FreezePositionZ) ? 0.0f : 1.0f));
    body.setAngularFactor(btVector3(HasAny(c, Constraints::FreezeRotationX) ? 0.0f : 1.0f,
                                    HasAny(c, Constraints::FreezeRotationY) ? 0.0f : 1.0f,
                                    HasAny(c, Constraints::FreezeRotationZ) ? 0.0f : 1.0f));
    if (in) dynamics.addRigidBody(b.bt.get());
    body.activate(true);
}

void PhysicsWorld::Impl::SyncBodies() {
    for (const auto& owned : bodies) {
        BodyRecord& b = *owned;
        if (!b.inWorld) CreateBody(b);
        int layer = fieldsWritten ? LayerOf(*b.object) : b.layer;
        if (layer != b.layer || b.readd) {
            // Re-added so that its pairs are sorted again under the new layer.
            b.layer = layer;
            b.readd = false;
            b.bt->setUserIndex(layer);
            if (b.kind == BodyKind::Rigid) {
                ApplySettings(b);
            } else {
                dynamics.removeRigidBody(b.bt.get());
                dynamics.addRigidBody(b.bt.get());
            }
            ++solidRevision;
        }
        if (b.kind != BodyKind::Rigid) continue;  // racer bodies are placed by their sweep
        if (b.moved) {
            // Moved by code: the body goes there, without a velocity of its own from the jump.
            b.moved = false;
            btTransform pose = PoseOf(b.object->transform());
            btVector3 mn, mx;
            b.bt->getAabb(mn, mx);
            b.bt->setWorldTransform(pose);
            b.bt->setInterpolationWorldTransform(pose);
            b.bt->activate(true);
            dynamics.updateSingleAabb(b.bt.get());
            if (b.compound->getNumChildShapes() > 0) {
                WakeAround(mn, mx);
                ++solidRevision;
            }
        }
        b.preStep = b.bt->getWorldTransform();
    }
}

void PhysicsWorld::Impl::FinishBodyShapes() {
    for (auto& owned : bodies) {
        BodyRecord& b = *owned;
        if (!b.shapeDirty || b.kind != BodyKind::Rigid) continue;
        b.shapeDirty = false;
        b.compound->recalculateLocalAabb();
        ApplySettings(b);  // mass and inertia follow the shape
        dynamics.updateSingleAabb(b.bt.get());
        ++solidRevision;
    }
}

void PhysicsWorld::Impl::WriteBack() {
    for (auto& owned : bodies) {
        BodyRecord& b = *owned;
        if (b.kind != BodyKind::Rigid || b.rigid->m_def.isKinematic || !b.bt->isActive()) continue;
        btTransform t = b.bt->getWorldTransform();
        Constraints c = b.rigid->m_def.constraints;
        if (c != Constraints::None) {
            // The factors stop velocities; contact pushes could still creep, so frozen values are put
            // back.
            btVector3 p = t.getOrigin();
            const btVector3& before = b.preStep.getOrigin();
            if (HasAny(c, Constraints::FreezePositionX)) p.setX(before.x());
            if (HasAny(c, Constraints::FreezePositionY)) p.setY(before.y());
            if (HasAny(c, Constraints::FreezePositionZ)) p.setZ(before.z());
            t.setOrigin(p);
            if ((c & Constraints::FreezeRotation) == Constraints::FreezeRotation)
                t.setBasis(b.preStep.getBasis());
            b.bt->setWorldTransform(t);
            b.bt->setInterpolationWorldTransform(t);
        }
        Transform& tr = b.object->transform();
        tr.SetPositionAndRotation(FromBt(t.getOrigin()), glm::normalize(FromBt(t.getRotation())));
        // Its own write is no move by code; its volumes still have their bounds worked out again.
        b.moved = false;
        Transform::ChangesSeen();
    }
}

void PhysicsWorld::Impl::Detach(VolumeRecord& v) {
    if (v.body) {
        std::erase(v.body->volumes, &v);
        if (v.inCompound) {
            v.body->compound->removeChildShape(v.shape.get());
            v.body->shapeDirty = true;
        }
    }
    v.inCompound = false;
    v.body = nullptr;
    if (v.staticObject) {
        btVector3 mn, mx;
        v.staticObject->getCollisionShape()->getAabb(v.staticObject->getWorldTransform(), mn, mx);
        dynamics.removeCollisionObject(v.staticObject.get());
        v.staticObject.reset();
        WakeAround(mn, mx);
        ++solidRevision;
    }
}

btTransform PhysicsWorld::Impl::BoxPose(const VolumeRecord& v) {
    const Transform& t = v.object->transform();
    return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(v.center)));
}

void PhysicsWorld::Impl::Attach(VolumeRecord& v, BodyRecord* body) {
    v.body = body;
    if (body) body->volumes.push_back(&v);
    v.refilter = true;
    v.boundsDirty = true;
    if (v.trigger || !v.shapeValid) return;
    Vec3 half = glm::max(glm::abs(v.size * v.scale) * 0.5f, Vec3(kMinHalfExtent));
    v.shape = std::make_unique<btBoxShape>(ToBt(half));
    v.shape->setMargin(std::min(0.04f, 0.5f * std::min({half.x, half.y, half.z})));
    if (!body) {
        v.staticObject = std::make_unique<btCollisionObject>();
        v.staticObject->setCollisionShape(v.shape.get());
        v.staticObject->setWorldTransform(BoxPose(v));
        v.staticObject->setUserPointer(&v);
        v.staticObject->setUserIndex(v.layer);
        v.staticObject->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        dynamics.addCollisionObject(v.staticObject.get(), btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        // Static solids never need their bounds refreshed by the step.
        v.staticObject->setActivationState(ISLAND_SLEEPING);
        btVector3 mn, mx;
        v.staticObject->getCollisionShape()->getAabb(v.staticObject->getWorldTransform(), mn, mx);
        WakeAround(mn, mx);
        ++solidRevision;
    } else if (body->kind == BodyKind::Rigid) {
        v.childTransform = ChildTransform(v, *body);
        body->compound->addChildShape(v.childTransform, v.shape.get());
        v.inCompound = true;
        body->shapeDirty = true;
    }
    // Solids under a racer body only take part in trigger pairs: the capsule is the racer's shape.
}

btTransform PhysicsWorld::Impl::ChildTransform(const VolumeRecord& v, const BodyRecord& body) {
    return PoseOf(body.object->transform()).inverse() * BoxPose(v);
}

// Small and hot: kept inline, as they are called once per volume and step.
inline BodyRecord* PhysicsWorld::Impl::FindBody(const GameObject* o) const {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
        auto it = bodyByObject.find(o);
        if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
}

inline bool PhysicsWorld::Impl::ReadShape(VolumeRecord& v, bool moved) {
    bool changed = false;
    bool trigger = v.collider->isTrigger;
    int layer = LayerOf(*v.object);
    if (v.object->layer != layer && !v.badLayerLogged) {
        Log::Error("Physics: object '" + v.object->name + "' has layer " + std::to_string(v.object->layer) +
                   ", outside 0..31; its volumes act as layer 0");
        v.badLayerLogged = true;
    }
    Vec3 size{0}, center{0};
    v.collider->LocalBox(size, center);
    // Mostly the shape is as it was, and there is nothing to check again.
    if (moved || !v.shapeValid || size != v.size || center != v.center)
        changed = ReadBox(v, moved, size, center);
    if (trigger != v.trigger || layer != v.layer) {
        v.trigger = trigger;
        v.layer = layer;
        changed = true;
    }
    return changed;
}

inline bool PhysicsWorld::Impl::ReadBox(VolumeRecord& v, bool moved, Vec3 size, Vec3 center) {
    bool changed = false;
    // A scale change always moves the transform's version.
    Vec3 scale = moved || !v.shapeValid ? v.object->transform().lossyScale() : v.scale;
    if (!Finite(size) || !Finite(center) || !Finite(scale)) {
        if (!v.badShapeLogged)
            Log::Error("Physics: the box volume of '" + v.object->name +
                       "' has a size, centre or scale that is not a finite number; it keeps its last shape");
        v.badShapeLogged = true;
        size = v.size;
        center = v.center;
        scale = v.scale;
    } else if (!v.shapeValid || size != v.size || center != v.center || scale != v.scale) {
        v.size = size;
        v.center = center;
        v.scale = scale;
        v.shapeValid = true;
        changed = true;
    }
    return changed;
}

void PhysicsWorld::Impl::SyncVolumes() {
    if (fieldsWritten) {
        // A collider or a layer was written somewhere: every shape is compared again.
        for (const auto& owned : volumes) Queue(*owned);
    }
    SortQueued();
    for (VolumeRecord* queuedVolume : queued) {
        VolumeRecord& v = *queuedVolume;
        bool moved = v.moved;
        bool reshaped = ReadShape(v, moved);
        if (moved || v.needsResolve || reshaped) {
            BodyRecord* body = FindBody(v.object);
            if (body != v.body || v.needsResolve || reshaped) {
                Detach(v);
                Attach(v, body);
            } else if (moved) {
                Place(v);
            }
            v.needsResolve = false;
        }
        if (moved) {
            v.moved = false;
            v.boundsDirty = true;
        }
    }
}

void PhysicsWorld::Impl::Place(VolumeRecord& v) {
    if (v.staticObject) {
        btVector3 mn, mx;
        v.staticObject->getCollisionShape()->getAabb(v.staticObject->getWorldTransform(), mn, mx);
        v.staticObject->setWorldTransform(BoxPose(v));
        dynamics.updateSingleAabb(v.staticObject.get());
        WakeAround(mn, mx);
        v.staticObject->getCollisionShape()->getAabb(v.staticObject->getWorldTransform(), mn, mx);
        WakeAround(mn, mx);
        ++solidRevision;
    } else if (v.inCompound) {
        btTransform child = ChildTransform(v, *v.body);
        const float kMoved = 1e-5f;
        if ((child.getOrigin() - v.childTransform.getOrigin()).length2() > kMoved * kMoved ||
            std::fabs(child.getRotation().dot(v.childTransform.getRotation())) < 1 - 1e-7f) {
            v.childTransform = child;
            for (int c = 0; c < v.body->compound->getNumChildShapes(); ++c)
                if (v.body->compound->getChildShape(c) == v.shape.get())
                    v.body->compound->updateChildTransform(c, child, false);
            v.body->shapeDirty = true;
        }
    }
}

void PhysicsWorld::Impl::UpdateBounds() {
    // Volumes queued since the sync (moved by the racer mover or the write-back) join in their place.
    SortQueued();
    for (VolumeRecord* queuedVolume : queued) {
        VolumeRecord& v = *queuedVolume;
        v.queued = false;
        if (v.moved || v.boundsDirty || !v.proxy) {
            v.moved = false;
            v.boundsDirty = false;
            const Transform& t = v.object->transform();
            Obb box = Obb::FromPose(t.TransformPoint(v.center), t.rotation(), v.size * v.scale * 0.5f);
            // Written again where it stood (a parent set to the same pose, a clip at rest): its pairs keep
            // their answers and the broadphase keeps its bounds.
            if (!v.proxy || v.refilter || !Same(box, v.obb)) {
                v.obb = box;
                v.obb.Bounds(v.aabbMin, v.aabbMax);
                v.boundsRevision = ++boundsRevision;
                if (v.proxy && !v.refilter)
                    volumeBroadphase.setAabb(v.proxy, ToBt(v.aabbMin), ToBt(v.aabbMax), nullptr);
            }
        }
        if (v.refilter || !v.proxy) {
            // A fresh proxy finds its pairs again under the current rules; pairs the rules no longer
            // allow end without a report, like a volume switched off.
            if (v.proxy) volumeBroadphase.destroyProxy(v.proxy, nullptr);
            v.proxy = volumeBroadphase.createProxy(ToBt(v.aabbMin), ToBt(v.aabbMax), BOX_SHAPE_PROXYTYPE, &v,
                                                   btBroadphaseProxy::DefaultFilter,
                                                   btBroadphaseProxy::AllFilter, nullptr);
            v.refilter = false;
            std::erase_if(pairs, [&](const PairEntry& p) {
                return (p.a == &v || p.b == &v) && !VolumesMayPair(*p.a, *p.b);
            });
        }
    }
    queued.clear();
    Transform::ChangesSeen();
}

}  // namespace platform
