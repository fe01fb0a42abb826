#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleSweep.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

using detail::BodyKind;
using detail::BodyRecord;
using detail::FromBt;
using detail::ToBt;
using detail::VolumeRecord;

namespace {

constexpr float kMinHalfExtent = 0.001f;  // Bullet needs a box with some thickness
constexpr float kGroundNormalY = 0.05f;   // a surface that faces up at all can be stood on

bool Meets(int a, int b) {
    return (Physics::CollisionMaskOf(a) >> b) & 1u;
}

int LayerOf(const GameObject& o) {
    // Out-of-range layers are reported by the world when it reads them; they act as layer 0.
    return o.layer >= 0 && o.layer < 32 ? o.layer : 0;
}

bool Finite(const Vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool VolumesMayPair(const VolumeRecord& a, const VolumeRecord& b) {
    if (a.object == b.object) return false;
    if (!a.body && !b.body) return false;  // static volumes never report to each other
    if (a.body == b.body) return false;    // parts of one body do not meet themselves
    if (!a.trigger && !b.trigger) return false;
    return Meets(a.layer, b.layer);
}

bool BoundsOverlap(const VolumeRecord& a, const VolumeRecord& b) {
    return a.aabbMin.x <= b.aabbMax.x && b.aabbMin.x <= a.aabbMax.x && a.aabbMin.y <= b.aabbMax.y &&
           b.aabbMin.y <= a.aabbMax.y && a.aabbMin.z <= b.aabbMax.z && b.aabbMin.z <= a.aabbMax.z;
}

// Pairs among volumes: a pair exists only when the volumes could report.
struct VolumeFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return VolumesMayPair(*static_cast<VolumeRecord*>(p0->m_clientObject),
                              *static_cast<VolumeRecord*>(p1->m_clientObject));
    }
};

// Pairs among solids and bodies: the layer matrix, and nothing between two bodies that cannot move each
// other.
struct DynamicsFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* a = static_cast<btCollisionObject*>(p0->m_clientObject);
        auto* b = static_cast<btCollisionObject*>(p1->m_clientObject);
        if (a->isStaticOrKinematicObject() && b->isStaticOrKinematicObject()) return false;
        return Meets(a->getUserIndex(), b->getUserIndex());
    }
};

// Bullet predicts the motion of every non-static body each step, sleeping or not; sleepers stay where they
// are, so they are left out and a course full of resting pieces costs little.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->isStaticOrKinematicObject() || !body->isActive()) continue;
            body->applyDamping(timeStep);
            body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
        }
    }
};

// What a racer body meets: static and kinematic solids and other racers the layer matrix allows.
bool RacerMeets(const btCollisionObject* self, uint32_t mask, const btBroadphaseProxy* proxy) {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == self || !obj->hasContactResponse() || !obj->isStaticOrKinematicObject()) return false;
    return (mask >> obj->getUserIndex()) & 1u;
}

struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self, uint32_t mask,
                  const btVector3& sweptMin, const btVector3& sweptMax)
        : ClosestConvexResultCallback(from, to),
          m_self(self),
          m_mask(mask),
          m_dir((to - from).normalized()),
          m_sweptMin(sweptMin),
          m_sweptMax(sweptMax) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (!RacerMeets(m_self, m_mask, proxy)) return false;
        // The broadphase bounds are padded; the exact ones leave out the floor under a sideways move.
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        btVector3 mn, mx;
        obj->getCollisionShape()->getAabb(obj->getWorldTransform(), mn, mx);
        return TestAabbAgainstAabb2(mn, mx, m_sweptMin, m_sweptMax);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? result.m_hitNormalLocal
                                         : result.m_hitCollisionObject->getWorldTransform().getBasis() *
                                               result.m_hitNormalLocal;
        // Surfaces it moves along or away from do not stop it (the floor under a sideways move).
        if (n.dot(m_dir) > -0.01f) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    const btCollisionObject* m_self;
    uint32_t m_mask;
    btVector3 m_dir;
    btVector3 m_sweptMin, m_sweptMax;
};

struct RecoverCallback : btCollisionWorld::ContactResultCallback {
    RecoverCallback(const btCollisionObject* probe, const btCollisionObject* self, uint32_t mask)
        : m_probe(probe), m_self(self), m_mask(mask) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override { return RacerMeets(m_self, m_mask, proxy); }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        float depth = -cp.getDistance();
        if (depth <= 0) return 0;
        btVector3 n = w0->getCollisionObject() == m_probe ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
        // The deepest contact along each direction decides; summing would push twice through a seam.
        for (int i = 0; i < 3; ++i) {
            float d = n[i] * depth;
            if (d > m_pushMax[i]) m_pushMax[i] = d;
            if (d < m_pushMin[i]) m_pushMin[i] = d;
        }
        m_any = true;
        return 0;
    }

    btVector3 Push() const { return m_pushMax + m_pushMin; }

    const btCollisionObject* m_probe;
    const btCollisionObject* m_self;
    uint32_t m_mask;
    btVector3 m_pushMax{0, 0, 0}, m_pushMin{0, 0, 0};
    bool m_any = false;
};

struct WakeCallback : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!obj->isStaticOrKinematicObject()) obj->activate(true);
        return true;
    }
};

struct QueryBoxCallback : btBroadphaseAabbCallback {
    std::vector<VolumeRecord*> found;
    bool process(const btBroadphaseProxy* proxy) override {
        found.push_back(static_cast<VolumeRecord*>(proxy->m_clientObject));
        return true;
    }
};

struct RayCallback : btBroadphaseRayCallback {
    RayCallback(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t mask, bool triggers)
        : m_origin(origin), m_dir(dir), m_maxDistance(maxDistance), m_mask(mask), m_triggers(triggers) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        m_lambda_max = maxDistance;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* v = static_cast<VolumeRecord*>(proxy->m_clientObject);
        if (!((m_mask >> v->layer) & 1u)) return true;
        if (v->trigger && !m_triggers) return true;
        float distance;
        Vec3 normal;
        if (!ObbRaycast(v->obb, m_origin, m_dir, m_maxDistance, distance, normal)) return true;
        // Equal distances go to the older volume so the answer never depends on the tree's order.
        if (!best || distance < bestDistance || (distance == bestDistance && v->serial < best->serial)) {
            best = v;
            bestDistance = distance;
            bestNormal = normal;
        }
        return true;
    }

    Vec3 m_origin, m_dir;
    float m_maxDistance;
    uint32_t m_mask;
    bool m_triggers;
    VolumeRecord* best = nullptr;
    float bestDistance = 0;
    Vec3 bestNormal{0};
};

struct PairEntry {
    uint64_t sa, sb;  // serials, sa < sb
    VolumeRecord* a;
    VolumeRecord* b;
    bool operator<(const PairEntry& o) const { return sa != o.sa ? sa < o.sa : sb < o.sb; }
    bool operator==(const PairEntry& o) const { return sa == o.sa && sb == o.sb; }
};

struct Report {
    Ref<GameObject> receiver;
    Ref<Collider> other;
    bool enter;
};

btTransform PoseOf(const Transform& t) {
    return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

}  // namespace

struct PhysicsWorld::Impl {
    explicit Impl(PhysicsWorld& owner) : owner(owner) {
        dynamics.getPairCache()->setOverlapFilterCallback(&dynamicsFilter);
        dynamics.setForceUpdateAllAabbs(false);
        volumes_.getOverlappingPairCache()->setOverlapFilterCallback(&volumeFilter);
        // Moving proxies get bounds stretched along their motion, so a racer walking on is not re-sorted
        // into the tree on every step.
        volumes_.setVelocityPrediction(0.5f);
        broadphase.setVelocityPrediction(0.5f);
        matrixVersion = Physics::LayerMatrixVersion();
    }

    ~Impl() {
        // The scene has switched every component off before its systems go; whatever is left is let go here.
        while (!bodies.empty()) {
            BodyRecord* b = bodies.back().get();
            if (b->rigid) b->rigid->m_record = nullptr;
            if (b->character) b->character->m_record = nullptr;
            BodyRecord* r = b;
            RemoveBody(r);
        }
        while (!volumes.empty()) {
            VolumeRecord* v = volumes.back().get();
            v->collider->m_record = nullptr;
            RemoveVolume(*v);
        }
    }

    PhysicsWorld& owner;
    DynamicsFilter dynamicsFilter;  // before the worlds that point at them
    VolumeFilter volumeFilter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    btDbvtBroadphase volumes_;  // every volume in the world, for pairs and queries

    std::vector<std::unique_ptr<VolumeRecord>> volumes;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::unordered_map<const GameObject*, BodyRecord*> bodyByObject;  // look-ups only, never walked
    std::vector<PairEntry> pairs, current;  // overlapping pairs after the last step, and being worked out
    std::vector<PairEntry> began, ended, kept;
    std::vector<Report> reports, enterReports;
    std::vector<Ref<Component>> receivers;
    uint64_t matrixVersion = 0;
    uint64_t solidRevision = 1;
    uint64_t boundsRevision = 0;  // counts the volume bounds worked out

    // Registration.

    VolumeRecord& AddVolume(Collider& c) {
        auto owned = std::make_unique<VolumeRecord>();
        VolumeRecord& v = *owned;
        v.collider = &c;
        v.object = &c.gameObject();
        v.serial = c.serial();
        v.index = volumes.size();
        volumes.push_back(std::move(owned));
        return v;
    }

    void RemoveVolume(VolumeRecord& v) {
        Detach(v);
        if (v.proxy) {
            volumes_.destroyProxy(v.proxy, nullptr);
            v.proxy = nullptr;
        }
        // Switched off or hidden: its pairs end without a report.
        std::erase_if(pairs, [&](const PairEntry& p) { return p.a == &v || p.b == &v; });
        size_t i = v.index;
        if (i != volumes.size() - 1) {
            volumes[i] = std::move(volumes.back());
            volumes[i]->index = i;
        }
        volumes.pop_back();
    }

    BodyRecord& AddBody(GameObject& o) {
        auto owned = std::make_unique<BodyRecord>();
        BodyRecord& b = *owned;
        b.world = &owner;
        b.object = &o;
        b.index = bodies.size();
        bodies.push_back(std::move(owned));
        bodyByObject[&o] = &b;
        MarkSubtree(o);
        return b;
    }

    /// A new body record for `o`, or nullptr (reported) when `o` already has one; `component` names the
    /// body component that then stays out of the world.
    BodyRecord* AddSoleBody(GameObject& o, const char* component) {
        if (auto it = bodyByObject.find(&o); it != bodyByObject.end()) {
            Log::Error("Physics: object '" + o.name + "' already has a body; its " + component +
                       " stays out of the world");
            return nullptr;
        }
        return &AddBody(o);
    }

    void RemoveBody(BodyRecord*& record) {
        BodyRecord& b = *record;
        for (VolumeRecord* v : b.volumes) {
            v->body = nullptr;
            v->inCompound = false;  // the compound goes with the body
            v->needsResolve = true;
        }
        b.volumes.clear();
        if (b.inWorld) {
            btVector3 mn, mx;
            b.bt->getAabb(mn, mx);
            dynamics.removeRigidBody(b.bt.get());
            if (b.compound && b.compound->getNumChildShapes() > 0) {
                WakeAround(mn, mx);
                ++solidRevision;
            }
        }
        if (b.compound)
            while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(0);
        auto it = bodyByObject.find(b.object);
        if (it != bodyByObject.end() && it->second == &b) bodyByObject.erase(it);
        size_t i = b.index;
        if (i != bodies.size() - 1) {
            bodies[i] = std::move(bodies.back());
            bodies[i]->index = i;
        }
        bodies.pop_back();
        record = nullptr;
    }

    // A body appearing or going changes which body the volumes below it move with.
    void MarkSubtree(GameObject& o) {
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->m_record)
                col->m_record->needsResolve = true;
        for (GameObject* child : o.transform().children()) MarkSubtree(*child);
    }

    BodyRecord* FindBody(const GameObject* o) const {
        for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr) {
            auto it = bodyByObject.find(o);
            if (it != bodyByObject.end()) return it->second;
        }
        return nullptr;
    }

    void WakeAround(btVector3 mn, btVector3 mx) {
        btVector3 pad(0.05f, 0.05f, 0.05f);
        WakeCallback wake;
        broadphase.aabbTest(mn - pad, mx + pad, wake);
    }

    // Bodies.

    void CreateBody(BodyRecord& b) {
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
        ApplySettings(b);
        dynamics.addRigidBody(b.bt.get());
        b.inWorld = true;
    }

    // Kinematic flag, mass, gravity and freezes onto the Bullet body.
    void ApplySettings(BodyRecord& b) {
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

    void SyncBodies() {
        for (size_t i = 0; i < bodies.size(); ++i) {
            BodyRecord& b = *bodies[i];
            if (!b.inWorld) CreateBody(b);
            int layer = LayerOf(*b.object);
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
            uint64_t v = b.object->transform().Version();
            if (v != b.version) {
                // Moved by code: the body goes there, without a velocity of its own from the jump.
                b.version = v;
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

    void FinishBodyShapes() {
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

    void WriteBack() {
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
            b.version = tr.Version();
        }
    }

    // Volumes.

    // Takes the solid out of wherever it is in the dynamics world.
    void Detach(VolumeRecord& v) {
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

    // The pose of the volume's box: centre and rotation in world space.
    static btTransform BoxPose(const VolumeRecord& v) {
        const Transform& t = v.object->transform();
        return btTransform(ToBt(t.rotation()), ToBt(t.TransformPoint(v.center)));
    }

    void Attach(VolumeRecord& v, BodyRecord* body) {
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

    static btTransform ChildTransform(const VolumeRecord& v, const BodyRecord& body) {
        return PoseOf(body.object->transform()).inverse() * BoxPose(v);
    }

    // Reads the collider; true when the shape, trigger flag or layer differ from what the world holds.
    bool ReadShape(VolumeRecord& v, bool moved) {
        bool changed = false;
        bool trigger = v.collider->isTrigger;
        int layer = LayerOf(*v.object);
        if (v.object->layer != layer && !v.badLayerLogged) {
            Log::Error("Physics: object '" + v.object->name + "' has layer " +
                       std::to_string(v.object->layer) + ", outside 0..31; its volumes act as layer 0");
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

    bool ReadBox(VolumeRecord& v, bool moved, Vec3 size, Vec3 center) {
        bool changed = false;
        // A scale change always moves the transform's version.
        Vec3 scale = moved || !v.shapeValid ? v.object->transform().lossyScale() : v.scale;
        if (!Finite(size) || !Finite(center) || !Finite(scale)) {
            if (!v.badShapeLogged)
                Log::Error(
                    "Physics: the box volume of '" + v.object->name +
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

    void SyncVolumes() {
        for (size_t i = 0; i < volumes.size(); ++i) {
            VolumeRecord& v = *volumes[i];
            uint64_t ver = v.object->transform().Version();
            bool moved = ver != v.version;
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
                v.version = ver;
                v.boundsDirty = true;
            }
        }
    }

    // A volume whose transform changed without changing body: its static solid or compound child follows.
    void Place(VolumeRecord& v) {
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

    void UpdateBounds() {
        for (size_t i = 0; i < volumes.size(); ++i) {
            VolumeRecord& v = *volumes[i];
            uint64_t ver = v.object->transform().Version();
            if (ver != v.version || v.boundsDirty || !v.proxy) {
                v.version = ver;
                v.boundsDirty = false;
                const Transform& t = v.object->transform();
                v.obb = Obb::FromPose(t.TransformPoint(v.center), t.rotation(), v.size * v.scale * 0.5f);
                v.obb.Bounds(v.aabbMin, v.aabbMax);
                v.boundsRevision = ++boundsRevision;
                if (v.proxy && !v.refilter)
                    volumes_.setAabb(v.proxy, ToBt(v.aabbMin), ToBt(v.aabbMax), nullptr);
            }
            if (v.refilter || !v.proxy) {
                // A fresh proxy finds its pairs again under the current rules; pairs the rules no longer
                // allow end without a report, like a volume switched off.
                if (v.proxy) volumes_.destroyProxy(v.proxy, nullptr);
                v.proxy = volumes_.createProxy(ToBt(v.aabbMin), ToBt(v.aabbMax), BOX_SHAPE_PROXYTYPE, &v,
                                               btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter,
                                               nullptr);
                v.refilter = false;
                std::erase_if(pairs, [&](const PairEntry& p) {
                    return (p.a == &v || p.b == &v) && !VolumesMayPair(*p.a, *p.b);
                });
            }
        }
    }

    void CheckLayerMatrix() {
        uint64_t version = Physics::LayerMatrixVersion();
        if (version == matrixVersion) return;
        matrixVersion = version;
        for (auto& v : volumes) {
            v->refilter = true;
            if (v->staticObject) v->needsResolve = true;  // re-added so the dynamics pairs are sorted again
        }
        for (auto& b : bodies) b->readd = true;
    }

    // Everything placed as the scene says, before a query or a step.
    void Sync() {
        CheckLayerMatrix();
        SyncBodies();
        SyncVolumes();
        FinishBodyShapes();
    }

    // Racer bodies.

    // The solids a racer's sweeps of one step may meet: what the broadphase holds around them, gathered once
    // for the step instead of walking the tree on every sweep.
    struct Nearby : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        uint32_t mask = 0;
        bool valid = false;
        btVector3 min{0, 0, 0}, max{0, 0, 0};
        std::vector<btCollisionObject*> objects;
        bool process(const btBroadphaseProxy* proxy) override {
            if (RacerMeets(self, mask, proxy))
                objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    };
    Nearby nearby;

    const std::vector<btCollisionObject*>& SolidsAround(BodyRecord& b, uint32_t mask, const btVector3& mn,
                                                        const btVector3& mx) {
        bool inside = nearby.valid && nearby.self == b.bt.get() && nearby.mask == mask &&
                      nearby.min.x() <= mn.x() && nearby.min.y() <= mn.y() && nearby.min.z() <= mn.z() &&
                      mx.x() <= nearby.max.x() && mx.y() <= nearby.max.y() && mx.z() <= nearby.max.z();
        if (!inside) {
            // Room for the rest of the step's sweeps: a step up, a step down, and sliding on.
            const btVector3 reach(0.5f, 0.75f, 0.5f);
            nearby.self = b.bt.get();
            nearby.mask = mask;
            nearby.min = mn - reach;
            nearby.max = mx + reach;
            nearby.objects.clear();
            broadphase.aabbTest(nearby.min, nearby.max, nearby);
            nearby.valid = true;
        }
        return nearby.objects;
    }

    // Turned about y only (or not at all): the exact upright sweep applies.
    static bool Upright(const btMatrix3x3& m, detail::UprightBox& box) {
        if (m[0][1] != 0 || m[1][0] != 0 || m[1][1] != 1 || m[1][2] != 0 || m[2][1] != 0) return false;
        box.axisX = {m[0][0], m[2][0]};
        box.axisZ = {m[0][2], m[2][2]};
        return true;
    }

    // The upright shape of a solid a racer meets: a box turned about y or another racer's capsule.
    static bool UprightShape(const btCollisionShape* shape, const btTransform& pose,
                             detail::UprightBox& box) {
        if (!Upright(pose.getBasis(), box)) return false;
        box.center = FromBt(pose.getOrigin());
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            auto* s = static_cast<const btBoxShape*>(shape);
            box.rounding = s->getMargin();
            box.halfExtents = FromBt(s->getHalfExtentsWithMargin());
            return true;
        }
        if (shape->getShapeType() == CAPSULE_SHAPE_PROXYTYPE) {
            auto* s = static_cast<const btCapsuleShape*>(shape);
            if (s->getUpAxis() != 1) return false;
            float r = s->getRadius();
            box.rounding = r;
            box.halfExtents = Vec3(r, s->getHalfHeight() + r, r);
            return true;
        }
        return false;
    }

    bool Sweep(BodyRecord& b, uint32_t mask, const btVector3& from, const btVector3& to, float& distance,
               btVector3& normal, btVector3* point = nullptr) {
        btVector3 d = to - from;
        float length = d.length();
        if (length < 1e-6f) return false;
        btTransform a(btQuaternion::getIdentity(), from), z(btQuaternion::getIdentity(), to);
        btVector3 mn0, mx0, mn1, mx1;
        b.sweepShape->getAabb(a, mn0, mx0);
        b.sweepShape->getAabb(z, mn1, mx1);
        mn0.setMin(mn1);
        mx0.setMax(mx1);
        const detail::UprightCapsule capsule{b.sweepShape->getHalfHeight(), b.sweepShape->getRadius()};
        const Vec3 start = FromBt(from), end = FromBt(to);
        float closest = 1;
        bool any = false;
        Vec3 bestNormal{0}, bestPoint{0};
        std::optional<SweepCallback> general;  // Bullet's cast, for solids turned about other axes
        for (btCollisionObject* obj : SolidsAround(b, mask, mn0, mx0)) {
            if (closest == 0) break;  // nothing comes sooner
            const btCollisionShape* shape = obj->getCollisionShape();
            const btTransform& pose = obj->getWorldTransform();
            // The broadphase bounds are padded; the exact ones leave out the floor under a sideways move.
            btVector3 smn, smx;
            shape->getAabb(pose, smn, smx);
            if (!TestAabbAgainstAabb2(smn, smx, mn0, mx0)) continue;
            detail::UprightBox box;
            detail::SweepHit hit;
            bool upright = UprightShape(shape, pose, box);
            if (upright) {
                if (detail::SweepUpright(capsule, start, end, box, hit) && hit.fraction < closest) {
                    closest = hit.fraction;
                    bestNormal = hit.normal;
                    bestPoint = hit.point;
                    any = true;
                }
                continue;
            }
            if (shape->isCompound()) {
                auto* compound = static_cast<const btCompoundShape*>(shape);
                upright = true;
                for (int c = 0; c < compound->getNumChildShapes() && upright; ++c)
                    upright =
                        UprightShape(compound->getChildShape(c), pose * compound->getChildTransform(c), box);
                if (upright) {
                    for (int c = 0; c < compound->getNumChildShapes(); ++c) {
                        UprightShape(compound->getChildShape(c), pose * compound->getChildTransform(c), box);
                        if (detail::SweepUpright(capsule, start, end, box, hit) && hit.fraction < closest) {
                            closest = hit.fraction;
                            bestNormal = hit.normal;
                            bestPoint = hit.point;
                            any = true;
                        }
                    }
                    continue;
                }
            }
            if (!general) general.emplace(from, to, b.bt.get(), mask, mn0, mx0);
            general->m_closestHitFraction = closest;
            btCollisionWorld::objectQuerySingle(b.sweepShape.get(), a, z, obj, shape, pose, *general, 0);
            if (general->m_closestHitFraction < closest) {
                closest = general->m_closestHitFraction;
                bestNormal = FromBt(general->m_hitNormalWorld);
                bestPoint = FromBt(general->m_hitPointWorld);
                any = true;
            }
        }
        if (!any) return false;
        distance = closest * length;
        normal = ToBt(bestNormal);
        if (point) *point = ToBt(bestPoint);
        return true;
    }

    // How far the body may go from pos along dir (unit) up to distance while keeping skin to what it meets;
    // below zero when it already stands closer than skin.
    float Cast(BodyRecord& b, uint32_t mask, const btVector3& pos, const btVector3& dir, float distance,
               float skin, bool& hit, btVector3& normal, btVector3* point = nullptr) {
        float at;
        hit = Sweep(b, mask, pos, pos + dir * (distance + skin), at, normal, point);
        return hit ? std::min(distance, at - skin) : distance;
    }

    // Moves horizontally by move, sliding along what it meets; returns how far it got.
    float Slide(BodyRecord& b, uint32_t mask, btVector3& pos, btVector3 move, float skin, bool& blocked) {
        btVector3 wanted = move;
        btVector3 start = pos;
        for (int iteration = 0; iteration < 4; ++iteration) {
            float length = move.length();
            if (length < 1e-6f) break;
            btVector3 dir = move / length;
            bool hit;
            btVector3 n;
            float travel = std::max(0.0f, Cast(b, mask, pos, dir, length, skin, hit, n));
            pos += dir * travel;
            if (!hit) break;
            blocked = true;
            move -= dir * travel;
            n.setY(0);
            if (n.length2() < 1e-6f) break;
            n.normalize();
            move -= n * move.dot(n);  // keep the part along the wall
            if (move.dot(wanted) <= 0) break;
        }
        btVector3 gone = pos - start;
        gone.setY(0);
        return gone.length();
    }

    // Pushes the body out of solids it overlaps (something appeared around it, or it was put there).
    void Recover(BodyRecord& b, uint32_t mask, btVector3& pos) {
        for (int iteration = 0; iteration < 4; ++iteration) {
            b.probe->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
            RecoverCallback cb(b.probe.get(), b.bt.get(), mask);
            dynamics.contactTest(b.probe.get(), cb);
            if (!cb.m_any) return;
            btVector3 push = cb.Push();
            if (push.length2() < 1e-10f) return;
            pos += push;
        }
    }

    void StepRacer(BodyRecord& b, float dt) {
        CharacterBody& body = *b.character;
        const CharacterBodyDef& d = body.m_def;
        Transform& tr = b.object->transform();
        Vec3 now = tr.position();
        uint64_t ver = tr.Version();
        Vec3 start = b.resolved;
        btVector3 move(0, 0, 0);
        bool recover = b.solidRevision != solidRevision;
        if (!b.placed || body.m_teleportPending) {
            start = now;
            b.placed = true;
            body.m_teleportPending = false;
            b.verticalSpeed = 0;
            b.grounded = false;
            recover = true;
        } else if (ver != b.version) {
            Vec3 step = now - b.resolved;
            if (std::fabs(step.y) > 1e-4f || glm::length(Vec2(step.x, step.z)) > d.placeDistance) {
                // A height set by code, or a jump no racer walks in one step, is a placement.
                start = now;
                b.verticalSpeed = 0;
                b.grounded = false;
                recover = true;
            } else {
                move = btVector3(now.x - b.resolved.x, 0, now.z - b.resolved.z);
            }
        }
        b.solidRevision = solidRevision;
        // Standing still on ground that nothing has changed around: nothing to sweep.
        if (b.grounded && !recover && move.isZero() && (ver == b.version || now == b.resolved)) {
            b.version = ver;
            return;
        }

        uint32_t mask = Physics::CollisionMaskOf(b.layer);
        nearby.valid = false;  // solids moved since the last racer's sweeps
        float skin = d.skinWidth;
        float g = owner.m_gravity.y;
        btVector3 pos = ToBt(start + d.center);
        if (recover) Recover(b, mask, pos);
        bool hit;
        btVector3 n;
        const btVector3 up(0, 1, 0), down(0, -1, 0);
        if (b.grounded) {
            btVector3 flat = pos;
            bool blocked = false;
            float flatGone = Slide(b, mask, flat, move, skin, blocked);
            float rise = 0;
            if (blocked && d.stepHeight > 0) {
                // Try the same move from a step higher; keep it when it gets further.
                rise = std::max(0.0f, Cast(b, mask, pos, up, d.stepHeight, skin, hit, n));
                btVector3 raised = pos + up * rise;
                bool raisedBlocked = false;
                float raisedGone = Slide(b, mask, raised, move, skin, raisedBlocked);
                // The capsule's round bottom would ride up the edge of a higher ledge: the raised move counts
                // only where what it then stands on lies within a step of the feet.
                bool landed;
                btVector3 ground;
                float foot = pos.y() - std::max(d.height * 0.5f, d.radius);
                Cast(b, mask, raised, down, rise + d.stepHeight, skin, landed, n, &ground);
                bool withinStep = !landed || ground.y() <= foot + d.stepHeight + 1e-3f;
                if (raisedGone > flatGone + 1e-5f && withinStep)
                    flat = raised;
                else
                    rise = 0;
            }
            pos = flat;
            float fallSpeed = d.useGravity ? g * dt : 0;
            float fall = std::max(0.0f, -fallSpeed * dt);
            // Down again by what it rose, and further by a step to follow the ground down ledges.
            float drop = rise + (d.useGravity ? d.stepHeight + fall : 0);
            float travel = Cast(b, mask, pos, down, drop, skin, hit, n);
            if (hit && n.y() > kGroundNormalY) {
                pos += down * travel;
                b.verticalSpeed = 0;
                b.grounded = true;
            } else if (d.useGravity) {
                // Walked off a ledge: back to the height it walked at, then falling.
                pos += down * (rise + fall);
                b.verticalSpeed = fallSpeed;
                b.grounded = false;
            } else {
                pos += down * rise;
            }
        } else {
            if (d.useGravity) b.verticalSpeed = std::max(b.verticalSpeed + g * dt, -d.maxFallSpeed);
            bool blocked = false;
            Slide(b, mask, pos, move, skin, blocked);
            float dy = b.verticalSpeed * dt;
            if (dy <= 0) {
                float travel = Cast(b, mask, pos, down, -dy, skin, hit, n);
                if (hit && n.y() > kGroundNormalY) {
                    pos += down * travel;
                    b.verticalSpeed = 0;
                    b.grounded = true;
                } else {
                    pos += down * std::max(0.0f, travel);
                }
            } else {
                float travel = Cast(b, mask, pos, up, dy, skin, hit, n);
                pos += up * std::max(0.0f, travel);
                if (hit) b.verticalSpeed = 0;
            }
        }

        Vec3 end = FromBt(pos) - d.center;
        b.resolved = end;
        if (end != now) tr.SetPosition(end);
        b.version = tr.Version();
        body.m_grounded = b.grounded;
        body.m_verticalSpeed = b.verticalSpeed;
        // The capsule others meet; its velocity comes from this move, so it pushes dynamic bodies along.
        b.bt->setWorldTransform(btTransform(btQuaternion::getIdentity(), pos));
        dynamics.updateSingleAabb(b.bt.get());
    }

    void StepRacers(float dt) {
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i]->kind == BodyKind::Character) StepRacer(*bodies[i], dt);
    }

    // Trigger reports.

    // Each broadphase pair keeps the answer of its exact test, with the bounds revision it was worked out at,
    // in the pair's own spare field: (revision << 1) | overlapping, 0 for a pair never tested. A pair whose
    // two volumes have not had their bounds worked out again since keeps its answer. Returns whether the pair
    // overlaps; began and ended say whether that changed with this test.
    static bool Overlapping(btBroadphasePair& pair, const VolumeRecord& a, const VolumeRecord& b,
                            uint64_t revision, bool& began, bool& ended) {
        auto known = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
        uintptr_t at = known >> 1;
        bool was = known & 1;
        if (known != 0 && a.boundsRevision <= at && b.boundsRevision <= at) return was;
        bool overlapping = BoundsOverlap(a, b) && ObbOverlap(a.obb, b.obb);
        began = overlapping && !was;
        ended = !overlapping && was;
        pair.m_internalInfo1 = reinterpret_cast<void*>((static_cast<uintptr_t>(revision) << 1) | overlapping);
        return overlapping;
    }

    static PairEntry Entry(const btBroadphasePair& pair) {
        auto* a = static_cast<VolumeRecord*>(pair.m_pProxy0->m_clientObject);
        auto* b = static_cast<VolumeRecord*>(pair.m_pProxy1->m_clientObject);
        if (a->serial > b->serial) std::swap(a, b);
        return {a->serial, b->serial, a, b};
    }

    // This step's reports into `reports` and its overlapping pairs into `pairs`; false when no pair began or
    // ended. Mostly only the pairs that began or ended are sorted; the whole list is made again when a pair
    // went without its test seeing it end (its broadphase pair went, or a volume had its pairs sorted again).
    bool FindReports() {
        volumes_.calculateOverlappingPairs(nullptr);
        began.clear();
        ended.clear();
        size_t overlapping = 0;
        btBroadphasePairArray& all = volumes_.getOverlappingPairCache()->getOverlappingPairArray();
        for (int i = 0; i < all.size(); ++i) {
            auto* a = static_cast<VolumeRecord*>(all[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<VolumeRecord*>(all[i].m_pProxy1->m_clientObject);
            bool begins = false, ends = false;
            if (Overlapping(all[i], *a, *b, boundsRevision, begins, ends)) ++overlapping;
            if (begins) began.push_back(Entry(all[i]));
            if (ends) ended.push_back(Entry(all[i]));
        }
        reports.clear();
        if (overlapping + ended.size() == pairs.size() + began.size()) {
            // Every pair of the last step is still here unless it ended: the new list is the old one less the
            // ended pairs, with the new ones merged in.
            if (began.empty() && ended.empty()) return false;
            std::sort(began.begin(), began.end());
            std::sort(ended.begin(), ended.end());
            for (const PairEntry& p : ended) AddReports(reports, p, false);
            for (const PairEntry& p : began) AddReports(reports, p, true);
            kept.clear();
            std::set_difference(pairs.begin(), pairs.end(), ended.begin(), ended.end(),
                                std::back_inserter(kept));
            current.clear();
            std::merge(kept.begin(), kept.end(), began.begin(), began.end(), std::back_inserter(current));
            pairs.swap(current);
            return true;
        }
        current.clear();
        for (int i = 0; i < all.size(); ++i)
            if (reinterpret_cast<uintptr_t>(all[i].m_internalInfo1) & 1) current.push_back(Entry(all[i]));
        std::sort(current.begin(), current.end());
        Diff();
        return true;
    }

    static void AddReports(std::vector<Report>& out, const PairEntry& p, bool enter) {
        out.push_back({Ref<GameObject>(p.a->object), Ref<Collider>(p.b->collider), enter});
        out.push_back({Ref<GameObject>(p.b->object), Ref<Collider>(p.a->collider), enter});
    }

    // Leaves, then enters, each in pair order, from the last step's pairs to this step's (both sorted).
    void Diff() {
        reports.clear();
        enterReports.clear();
        size_t i = 0, j = 0;
        while (i < pairs.size() || j < current.size()) {
            if (j == current.size() || (i < pairs.size() && pairs[i] < current[j])) {
                AddReports(reports, pairs[i++], false);
            } else if (i == pairs.size() || current[j] < pairs[i]) {
                AddReports(enterReports, current[j++], true);
            } else {
                ++i;
                ++j;
            }
        }
        reports.insert(reports.end(), enterReports.begin(), enterReports.end());
        pairs.swap(current);
    }

    void Deliver(Scene& scene) {
        // The list is a copy: reports may switch volumes, hide objects or start other queries.
        std::vector<Report> list;
        list.swap(reports);
        for (const auto& r : list) {
            scene.RunStarts();
            GameObject* o = r.receiver.Get();
            if (!o || !o->activeInHierarchy() || o->IsDestroying()) continue;
            receivers.clear();
            for (auto& c : o->components()) receivers.emplace_back(c.get());
            for (auto& ref : receivers) {
                o = r.receiver.Get();
                Collider* other = r.other.Get();
                if (!o || !o->activeInHierarchy() || o->IsDestroying() || !other) break;
                Component* c = ref.Get();
                if (!c) continue;
                if (r.enter)
                    c->OnTriggerEnter(*other);
                else
                    c->OnTriggerExit(*other);
            }
        }
        list.clear();
        if (reports.empty()) reports.swap(list);  // keep the storage for the next step
    }
};

PhysicsWorld::PhysicsWorld(Scene& scene) : m_scene(scene), m_impl(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    if (!Finite(gravity)) {
        Log::Error("PhysicsWorld::SetGravity: gravity must be finite; it stays as it was");
        return;
    }
    m_gravity = gravity;
    m_impl->dynamics.setGravity(ToBt(gravity));
    for (auto& b : m_impl->bodies)
        if (b->inWorld) m_impl->ApplySettings(*b);
}

void PhysicsWorld::FixedStep(float dt) {
    if (!(dt > 0) || !std::isfinite(dt)) return;
    Impl& w = *m_impl;
    w.Sync();
    w.StepRacers(dt);
    w.dynamics.stepSimulation(dt, 0, dt);
    w.WriteBack();
    w.UpdateBounds();
    if (w.FindReports()) w.Deliver(m_scene);
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, QueryTriggers triggers) {
    Impl& w = *m_impl;
    w.Sync();
    w.UpdateBounds();
    Vec3 dir = glm::normalize(direction);
    float reach = std::min(maxDistance, 1e6f);
    RayCallback cb(origin, dir, reach, layerMask, triggers == QueryTriggers::Collide);
    w.volumes_.rayTest(ToBt(origin), ToBt(origin + dir * reach), cb);
    if (!cb.best) return false;
    hit.collider = cb.best->collider;
    hit.distance = cb.bestDistance;
    hit.point = origin + dir * cb.bestDistance;
    hit.normal = cb.bestNormal;
    return true;
}

std::vector<Collider*> PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                                const Quat& rotation, uint32_t layerMask,
                                                QueryTriggers triggers) {
    Impl& w = *m_impl;
    w.Sync();
    w.UpdateBounds();
    Obb box = Obb::FromPose(center, glm::normalize(rotation), halfExtents);
    Vec3 mn, mx;
    box.Bounds(mn, mx);
    QueryBoxCallback cb;
    w.volumes_.aabbTest(ToBt(mn), ToBt(mx), cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const VolumeRecord* a, const VolumeRecord* b) { return a->serial < b->serial; });
    std::vector<Collider*> out;
    for (VolumeRecord* v : cb.found) {
        if (!((layerMask >> v->layer) & 1u) || (v->trigger && triggers == QueryTriggers::Ignore)) continue;
        if (ObbOverlap(box, v->obb)) out.push_back(v->collider);
    }
    return out;
}

size_t PhysicsWorld::VolumeCount() const {
    return m_impl->volumes.size();
}

size_t PhysicsWorld::BodyCount() const {
    return m_impl->bodies.size();
}

size_t PhysicsWorld::SleepingBodyCount() const {
    size_t n = 0;
    for (auto& b : m_impl->bodies)
        if (b->inWorld && b->bt->getActivationState() == ISLAND_SLEEPING) ++n;
    return n;
}

size_t PhysicsWorld::OverlapCount() const {
    return m_impl->pairs.size();
}

std::vector<PhysicsWorld::Shape> PhysicsWorld::Shapes() const {
    std::vector<Shape> out;
    for (const auto& v : m_impl->volumes) {
        if (!v->proxy) continue;  // not stepped yet
        Shape s;
        bool solid = !v->trigger && v->shapeValid;
        s.kind = v->body ? (solid ? Shape::Kind::MovingSolid : Shape::Kind::MovingTrigger)
                         : (solid ? Shape::Kind::StaticSolid : Shape::Kind::StaticTrigger);
        s.key = v->serial;
        s.layer = v->layer;
        s.position = v->obb.center;
        s.rotation = v->object->transform().rotation();
        s.halfExtents = v->obb.halfExtents;
        out.push_back(s);
    }
    for (const auto& b : m_impl->bodies) {
        if (b->kind != BodyKind::Character || !b->inWorld) continue;
        Shape s;
        s.kind = Shape::Kind::Racer;
        // Racer bodies have no serial of their own: their component's slot names them, above every serial.
        s.key =
            (uint64_t{1} << 63) | (uint64_t{b->character->SlotIndex()} << 31) | b->character->Generation();
        s.layer = b->layer;
        s.position = FromBt(b->bt->getWorldTransform().getOrigin());
        s.radius = b->capsule->getRadius();
        s.height = 2 * b->capsule->getHalfHeight();
        out.push_back(s);
    }
    return out;
}

void PhysicsWorld::AddVolume(Collider& collider) {
    if (collider.m_record) return;
    collider.m_record = &m_impl->AddVolume(collider);
}

void PhysicsWorld::RemoveVolume(Collider& collider) {
    if (!collider.m_record) return;
    m_impl->RemoveVolume(*collider.m_record);
    collider.m_record = nullptr;
}

void PhysicsWorld::AddBody(RigidBody& body) {
    if (body.m_record) return;
    BodyRecord* r = m_impl->AddSoleBody(body.gameObject(), "RigidBody");
    if (!r) return;
    r->kind = BodyKind::Rigid;
    r->rigid = &body;
    body.m_record = r;
}

void PhysicsWorld::AddBody(CharacterBody& body) {
    if (body.m_record) return;
    BodyRecord* r = m_impl->AddSoleBody(body.gameObject(), "CharacterBody");
    if (!r) return;
    r->kind = BodyKind::Character;
    r->character = &body;
    body.m_record = r;
}

void PhysicsWorld::RemoveBody(detail::BodyRecord*& record) {
    if (!record) return;
    GameObject& o = *record->object;
    m_impl->RemoveBody(record);
    m_impl->MarkSubtree(o);
}

void PhysicsWorld::ApplyBodySettings(detail::BodyRecord& record) {
    m_impl->ApplySettings(record);
}

}  // namespace platform
