#pragma once
// The physics world's own state, and the stages of its fixed step with one source file each:
//   PhysicsWorld.cpp          the public API, registration of volumes and bodies, and the order of the step
//   PhysicsWorldSync.cpp      bodies and volumes put where the scene has them, bounds, and the write-back
//   PhysicsWorldRacers.cpp    the racer mover
//   PhysicsWorldTriggers.cpp  trigger pairs, their diff and the delivery of the reports
//   PhysicsWorldQueries.cpp   ray and box queries
// Only the physics sources include this; Bullet types stay inside the physics folder.
#include "platform/physics/CapsuleSweep.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace platform {
namespace detail {

inline bool Meets(int a, int b) { return (Physics::CollisionMaskOf(a) >> b) & 1u; }

inline int LayerOf(const GameObject& o) {
    // Out-of-range layers are reported by the world when it reads them; they act as layer 0.
    int layer = o.layer;
    return layer >= 0 && layer < 32 ? layer : 0;
}

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

inline bool VolumesMayPair(const VolumeRecord& a, const VolumeRecord& b) {
    if (a.object == b.object) return false;
    if (!a.body && !b.body) return false;  // static volumes never report to each other
    if (a.body == b.body) return false;    // parts of one body do not meet themselves
    if (!a.trigger && !b.trigger) return false;
    return Meets(a.layer, b.layer);
}

inline bool BoundsOverlap(const VolumeRecord& a, const VolumeRecord& b) {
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
inline bool RacerMeets(const btCollisionObject* self, uint32_t mask, const btBroadphaseProxy* proxy) {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == self || !obj->hasContactResponse() || !obj->isStaticOrKinematicObject()) return false;
    return (mask >> obj->getUserIndex()) & 1u;
}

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

}  // namespace detail

struct PhysicsWorld::Impl {
    using BodyKind = detail::BodyKind;
    using BodyRecord = detail::BodyRecord;
    using VolumeRecord = detail::VolumeRecord;
    using PairEntry = detail::PairEntry;
    using Report = detail::Report;

    explicit Impl(PhysicsWorld& world);
    ~Impl();

    PhysicsWorld& owner;
    detail::DynamicsFilter dynamicsFilter;  // before the worlds that point at them
    detail::VolumeFilter volumeFilter;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase solidBroadphase;  // solids and bodies, for the dynamics world
    btSequentialImpulseConstraintSolver solver;
    detail::DynamicsWorld dynamics{&dispatcher, &solidBroadphase, &solver, &config};
    btDbvtBroadphase volumeBroadphase;  // every volume, for trigger pairs and queries
    std::vector<std::unique_ptr<VolumeRecord>> volumes;
    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::unordered_map<const GameObject*, BodyRecord*> bodyByObject;  // look-ups only, never walked
    std::unordered_map<const GameObject*, std::unique_ptr<detail::ObjectWatch>> watches;  // never walked
    // Volumes that moved, are new or changed otherwise since the last bounds update; taken in the order of
    // the volume list, as a walk over every volume would meet them.
    std::vector<VolumeRecord*> queued;
    uint64_t fieldWrites = 0;   // WatchedWrites::Count() when shapes and layers were last compared
    bool fieldsWritten = true;  // in this sync: shapes and layers are compared for every volume and body
    std::vector<PairEntry> pairs, current;  // overlapping pairs after the last step, and being worked out
    std::vector<PairEntry> began, ended, kept;
    std::vector<Report> reports, enterReports;
    std::vector<Ref<Component>> receivers;
    uint64_t matrixVersion = 0;
    uint64_t solidRevision = 1;
    uint64_t boundsRevision = 0;  // counts the volume bounds worked out

    // Registration (PhysicsWorld.cpp).

    VolumeRecord& AddVolume(Collider& c);
    void RemoveVolume(VolumeRecord& v);
    BodyRecord& AddBody(GameObject& o);
    /// A new body record for `o`, or nullptr (reported) when `o` already has one; `component` names the
    /// body component that then stays out of the world.
    BodyRecord* AddSoleBody(GameObject& o, const char* component);
    void RemoveBody(BodyRecord*& record);
    // A body appearing or going changes which body the volumes below it move with.
    void MarkSubtree(GameObject& o);
    // The watch of o's transform, made on first use; Unwatch lets it go once nothing on o needs it.
    detail::ObjectWatch& WatchOf(GameObject& o);
    void Unwatch(detail::ObjectWatch*& watch);
    static void Queue(std::vector<VolumeRecord*>& list, VolumeRecord& v);
    void Queue(VolumeRecord& v) { Queue(queued, v); }
    // The queued volumes in the order of the volume list.
    void SortQueued();

    // Bodies and volumes placed, bounds, write-back (PhysicsWorldSync.cpp).

    // Everything placed as the scene says, before a query or a step.
    void Sync();
    void CheckLayerMatrix();
    void WakeAround(btVector3 mn, btVector3 mx);
    void CreateBody(BodyRecord& b);
    // Kinematic flag, mass, gravity and freezes onto the Bullet body.
    void ApplySettings(BodyRecord& b);
    void SyncBodies();
    void FinishBodyShapes();
    void WriteBack();
    // Takes the solid out of wherever it is in the dynamics world.
    void Detach(VolumeRecord& v);
    // The pose of the volume's box: centre and rotation in world space.
    static btTransform BoxPose(const VolumeRecord& v);
    void Attach(VolumeRecord& v, BodyRecord* body);
    static btTransform ChildTransform(const VolumeRecord& v, const BodyRecord& body);
    // Reads the collider; true when the shape, trigger flag or layer differ from what the world holds.
    bool ReadShape(VolumeRecord& v, bool moved);
    bool ReadBox(VolumeRecord& v, bool moved, Vec3 size, Vec3 center);
    void SyncVolumes();
    // The body a volume on o moves with: the nearest on o or above it.
    BodyRecord* FindBody(const GameObject* o) const;
    // A volume whose transform changed without changing body: its static solid or compound child follows.
    void Place(VolumeRecord& v);
    void UpdateBounds();

    // The racer mover (PhysicsWorldRacers.cpp).

    // The solids a racer's sweeps of one step may meet: what the broadphase holds around them, gathered once
    // for the step instead of walking the tree on every sweep.
    struct Nearby : btBroadphaseAabbCallback {
        const btCollisionObject* self = nullptr;
        uint32_t mask = 0;
        bool valid = false;
        btVector3 min{0, 0, 0}, max{0, 0, 0};
        std::vector<btCollisionObject*> objects;
        bool process(const btBroadphaseProxy* proxy) override {
            if (detail::RacerMeets(self, mask, proxy))
                objects.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
            return true;
        }
    };
    Nearby nearby;

    void StepRacers(float dt);
    void StepRacer(BodyRecord& b, float dt);
    const std::vector<btCollisionObject*>& SolidsAround(BodyRecord& b, uint32_t mask, const btVector3& mn,
                                                        const btVector3& mx);
    // The key Shapes gives the racer's capsule.
    static uint64_t RacerKey(const BodyRecord& b);
    // Turned about y only (or not at all): the exact upright sweep applies.
    static bool Upright(const btMatrix3x3& m, detail::UprightBox& box);
    // The upright shape of a solid a racer meets: a box turned about y or another racer's capsule.
    static bool UprightShape(const btCollisionShape* shape, const btTransform& pose, detail::UprightBox& box);
    bool Sweep(BodyRecord& b, uint32_t mask, const btVector3& from, const btVector3& to, float& distance,
               btVector3& normal, btVector3* point = nullptr);
    // How far the body may go from pos along dir (unit) up to distance while keeping skin to what it meets;
    // below zero when it already stands closer than skin.
    float Cast(BodyRecord& b, uint32_t mask, const btVector3& pos, const btVector3& dir, float distance,
               float skin, bool& hit, btVector3& normal, btVector3* point = nullptr);
    // Moves horizontally by move, sliding along what it meets; returns how far it got.
    float Slide(BodyRecord& b, uint32_t mask, btVector3& pos, btVector3 move, float skin, bool& blocked);
    // Pushes the body out of solids it overlaps (something appeared around it, or it was put there).
    void Recover(BodyRecord& b, uint32_t mask, btVector3& pos);

    // Trigger pairs and reports (PhysicsWorldTriggers.cpp).

    // This step's reports into `reports` and its overlapping pairs into `pairs`; false when no pair began or
    // ended. Mostly only the pairs that began or ended are sorted; the whole list is made again when a pair
    // went without its test seeing it end (its broadphase pair went, or a volume had its pairs sorted again).
    bool FindReports();
    // Each broadphase pair keeps the answer of its exact test, with the bounds revision it was worked out at,
    // in the pair's own spare field: (revision << 1) | overlapping, 0 for a pair never tested. A pair whose
    // two volumes have not had their bounds worked out again since keeps its answer. Returns whether the pair
    // overlaps; began and ended say whether that changed with this test.
    static bool Overlapping(btBroadphasePair& pair, const VolumeRecord& a, const VolumeRecord& b,
                            uint64_t revision, bool& began, bool& ended);
    static PairEntry Entry(const btBroadphasePair& pair);
    static void AddReports(std::vector<Report>& out, const PairEntry& p, bool enter);
    // Leaves, then enters, each in pair order, from the last step's pairs to this step's (both sorted).
    void Diff();
    void Deliver(Scene& scene);
};

}  // namespace platform
