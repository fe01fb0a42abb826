/*
 * Registers colliders and bodies with the physics world, runs its fixed step and reports what it
 * holds. Each collider or body component points to its record through m_record, while Impl owns
 * the records in two lists and each record keeps its own list position. Adding, removing or moving
 * something only marks volumes and queues them once; FixedStep then syncs, moves racers,
 * simulates, writes poses back, updates bounds and delivers reports, in that order. Transform
 * changes arrive through one ObjectWatch per object, shared by its volumes and its body.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CharacterBody.h"
#include "platform/physics/PhysicsWorldImpl.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <string>

namespace platform {

using namespace detail;

PhysicsWorld::Impl::Impl(PhysicsWorld& world) : owner(world) {
    dynamics.getPairCache()->setOverlapFilterCallback(&dynamicsFilter);
    // Bullet then refreshes the bounds of active objects only, so a static object that is moved
    // needs its bounds updated explicitly.
    dynamics.setForceUpdateAllAabbs(false);
    volumeBroadphase.getOverlappingPairCache()->setOverlapFilterCallback(&volumeFilter);
    // Moving proxies get bounds stretched along their motion, so a racer walking on is not re-sorted
    // into the tree on every step.
    volumeBroadphase.setVelocityPrediction(0.5f);
    solidBroadphase.setVelocityPrediction(0.5f);
    matrixVersion = Physics::LayerMatrixVersion();
}

PhysicsWorld::Impl::~Impl() {
    // The scene has switched every component off before its systems go; whatever is left is let go here.
    while (!bodies.empty()) {
        // Taking from the back means no record is moved to fill a gap. Bodies go before volumes
        // because RemoveBody still writes to the volume records attached to the body.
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

// Only sets flags and queues, so many transform changes between two steps cost one queue entry per
// volume.
void ObjectWatch::TransformChanged(Transform&) {
    for (VolumeRecord* v : volumes) {
        v->moved = true;
        PhysicsWorld::Impl::Queue(*queue, *v);
    }
    if (body) body->moved = true;
}

// The map holds the watch by pointer, so the returned reference stays good when the map grows.
ObjectWatch& PhysicsWorld::Impl::WatchOf(GameObject& o) {
    std::unique_ptr<ObjectWatch>& w = watches[&o];
    if (!w) {
        w = std::make_unique<ObjectWatch>();
        w->object = &o;
        w->queue = &queued;
        o.transform().SetWatcher(w.get());
    }
    return *w;
}

// Clears the caller's pointer in any case, but drops the watch only when no volume or body is left
// on it. Callers must therefore take themselves off the watch first, or it stays registered.
void PhysicsWorld::Impl::Unwatch(ObjectWatch*& watch) {
    ObjectWatch* w = watch;
    watch = nullptr;
    if (!w || !w->volumes.empty() || w->body) return;
    w->object->transform().SetWatcher(nullptr);
    watches.erase(w->object);
}

void PhysicsWorld::Impl::Queue(std::vector<VolumeRecord*>& list, VolumeRecord& v) {
    if (v.queued) return;
    v.queued = true;
    list.push_back(&v);
}

// Indices change when a removal fills a gap, so the order is worked out from the current ones at
// the time of the call.
void PhysicsWorld::Impl::SortQueued() {
    std::sort(queued.begin(), queued.end(),
              [](const VolumeRecord* a, const VolumeRecord* b) { return a->index < b->index; });
}

VolumeRecord& PhysicsWorld::Impl::AddVolume(Collider& c) {
    auto owned = std::make_unique<VolumeRecord>();
    VolumeRecord& v = *owned;
    v.collider = &c;
    v.object = &c.gameObject();
    v.serial = c.serial();
    v.index = volumes.size();
    volumes.push_back(std::move(owned));
    v.watch = &WatchOf(*v.object);
    v.watch->volumes.push_back(&v);
    Queue(v);
    return v;
}

// Everything that points at the record is cleared before the record is destroyed: dynamics world,
// queue, watch, broadphase proxy and pairs.
void PhysicsWorld::Impl::RemoveVolume(VolumeRecord& v) {
    Detach(v);
    if (v.queued) std::erase(queued, &v);
    if (v.watch) std::erase(v.watch->volumes, &v);
    Unwatch(v.watch);
    if (v.proxy) {
        volumeBroadphase.destroyProxy(v.proxy, nullptr);
        v.proxy = nullptr;
    }
    // Switched off or hidden: its pairs end without a report.
    std::erase_if(pairs, [&](const PairEntry& p) { return p.a == &v || p.b == &v; });
    // The index is copied because filling the gap destroys v. With four volumes, removing index 1
    // moves the one at 3 into slot 1 and sets its index to 1; removing index 3 just pops it.
    size_t i = v.index;
    if (i != volumes.size() - 1) {
        volumes[i] = std::move(volumes.back());
        volumes[i]->index = i;
    }
    volumes.pop_back();
}

BodyRecord& PhysicsWorld::Impl::AddBody(GameObject& o) {
    auto owned = std::make_unique<BodyRecord>();
    BodyRecord& b = *owned;
    b.world = &owner;
    b.object = &o;
    b.index = bodies.size();
    bodies.push_back(std::move(owned));
    bodyByObject[&o] = &b;
    b.watch = &WatchOf(o);
    b.watch->body = &b;
    // Volumes on or below the object may have been static or moved with a body higher up, so they
    // must look for their body again.
    MarkSubtree(o);
    return b;
}

BodyRecord* PhysicsWorld::Impl::AddSoleBody(GameObject& o, const char* component) {
    if (auto it = bodyByObject.find(&o); it != bodyByObject.end()) {
        Log::Error("Physics: object '" + o.name + "' already has a body; its " + component +
                   " stays out of the world");
        return nullptr;
    }
    return &AddBody(o);
}

// The record is destroyed here and the caller's pointer set to null. Its volumes survive it: they
// lose their body and are queued to be resolved again.
void PhysicsWorld::Impl::RemoveBody(BodyRecord*& record) {
    BodyRecord& b = *record;
    for (VolumeRecord* v : b.volumes) {
        v->body = nullptr;
        v->inCompound = false;  // the compound goes with the body
        v->needsResolve = true;
        Queue(*v);
    }
    b.volumes.clear();
    if (b.inWorld) {
        // The bounds are read while the body is still in the world, since they say where to wake
        // others after it has gone. Bodies without solids in a compound, racers included, skip the
        // waking.
        btVector3 mn, mx;
        b.bt->getAabb(mn, mx);
        dynamics.removeRigidBody(b.bt.get());
        if (b.compound && b.compound->getNumChildShapes() > 0) {
            WakeAround(mn, mx);
            ++solidRevision;
        }
    }
    // The child shapes belong to the volume records; the compound only refers to them.
    if (b.compound)
        while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(0);
    auto it = bodyByObject.find(b.object);
    if (it != bodyByObject.end() && it->second == &b) bodyByObject.erase(it);
    if (b.watch && b.watch->body == &b) b.watch->body = nullptr;
    Unwatch(b.watch);
    size_t i = b.index;
    if (i != bodies.size() - 1) {
        bodies[i] = std::move(bodies.back());
        bodies[i]->index = i;
    }
    bodies.pop_back();
    record = nullptr;
}

// Walks the whole hierarchy below the object, including parts under another body. Colliders
// without a record are not in the world and are skipped.
void PhysicsWorld::Impl::MarkSubtree(GameObject& o) {
    for (auto& c : o.components())
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->m_record) {
            col->m_record->needsResolve = true;
            Queue(*col->m_record);
        }
    for (GameObject* child : o.transform().children()) MarkSubtree(*child);
}

PhysicsWorld::PhysicsWorld(Scene& scene) : m_scene(scene), m_impl(std::make_unique<Impl>(*this)) {}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    if (!Finite(gravity)) {
        Log::Error("PhysicsWorld::SetGravity: gravity must be finite; it stays as it was");
        return;
    }
    m_gravity = gravity;
    m_impl->dynamics.setGravity(ToBt(gravity));
    // Bullet's own setGravity passes over sleeping bodies and those with world gravity disabled,
    // so the settings are applied again to every body in the world.
    for (auto& b : m_impl->bodies)
        if (b->inWorld) m_impl->ApplySettings(*b);
}

void PhysicsWorld::FixedStep(float dt) {
    // Written as a negation so that NaN is refused along with zero and negative steps.
    if (!(dt > 0) || !std::isfinite(dt)) return;
    Impl& w = *m_impl;
    StageDone(Stage::Start);
    w.Sync();
    StageDone(Stage::Sync);
    w.StepRacers(dt);
    StageDone(Stage::RacerMoves);
    // Zero substeps makes Bullet advance once by exactly dt, without saving up or interpolating
    // time.
    w.dynamics.stepSimulation(dt, 0, dt);
    StageDone(Stage::RigidBodies);
    w.WriteBack();
    StageDone(Stage::WriteBack);
    w.UpdateBounds();
    StageDone(Stage::Bounds);
    bool reports = w.FindReports();
    StageDone(Stage::Reports);
    // Delivery waits until all reports are worked out, as receivers may change the scene. The
    // stage hook is called even when there is nothing to deliver.
    if (reports) w.Deliver(m_scene);
    StageDone(Stage::Delivery);
}

size_t PhysicsWorld::VolumeCount() const { return m_impl->volumes.size(); }

size_t PhysicsWorld::BodyCount() const { return m_impl->bodies.size(); }

size_t PhysicsWorld::SleepingBodyCount() const {
    size_t n = 0;
    for (auto& b : m_impl->bodies)
        if (b->inWorld && b->bt->getActivationState() == ISLAND_SLEEPING) ++n;
    return n;
}

size_t PhysicsWorld::OverlapCount() const { return m_impl->pairs.size(); }

namespace {
// Slot in the upper half, generation in the lower: slot 5, generation 2 gives 0x0000000500000002.
uint64_t KeyOf(const GameObject& o) { return (uint64_t{o.SlotIndex()} << 32) | o.Generation(); }
}  // namespace

uint64_t PhysicsWorld::Impl::RacerKey(const BodyRecord& b) {
    // Racer bodies have no serial of their own: their component's slot names them, above every serial.
    return (uint64_t{1} << 63) | (uint64_t{b.character->SlotIndex()} << 31) | b.character->Generation();
}

std::vector<PhysicsWorld::Shape> PhysicsWorld::Shapes() const {
    std::vector<Shape> out;
    for (const auto& v : m_impl->volumes) {
        if (!v->proxy) continue;  // not stepped yet
        Shape s;
        // A volume that is no trigger but has no valid shape is listed under the trigger kinds.
        bool solid = !v->trigger && v->shapeValid;
        s.kind = v->body ? (solid ? Shape::Kind::MovingSolid : Shape::Kind::MovingTrigger)
                         : (solid ? Shape::Kind::StaticSolid : Shape::Kind::StaticTrigger);
        s.key = v->serial;
        s.object = KeyOf(*v->object);
        s.body = v->body ? KeyOf(*v->body->object) : 0;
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
        s.key = Impl::RacerKey(*b);
        s.object = s.body = KeyOf(*b->object);
        s.layer = b->layer;
        s.position = FromBt(b->bt->getWorldTransform().getOrigin());
        s.radius = b->capsule->getRadius();
        // Bullet's half height leaves out the caps: radius 0.5 and half height 0.6 give a height
        // of 1.2 here, for a capsule 2.2 tall.
        s.height = 2 * b->capsule->getHalfHeight();
        out.push_back(s);
    }
    return out;
}

std::vector<PhysicsWorld::Body> PhysicsWorld::Bodies() const {
    std::vector<Body> out;
    for (const auto& b : m_impl->bodies) {
        if (b->kind != BodyKind::Rigid || !b->inWorld) continue;
        const btRigidBody& bt = *b->bt;
        Body r;
        r.key = KeyOf(*b->object);
        r.kinematic = bt.isKinematicObject();
        r.sleeping = bt.getActivationState() == ISLAND_SLEEPING;
        r.gravity = !(bt.getFlags() & BT_DISABLE_WORLD_GRAVITY);
        r.layer = b->layer;
        r.mass = r.kinematic ? 0.0f : b->rigid->mass();
        r.position = FromBt(bt.getWorldTransform().getOrigin());
        r.rotation = FromBt(bt.getWorldTransform().getRotation());
        r.velocity = FromBt(bt.getLinearVelocity());
        r.angularVelocity = FromBt(bt.getAngularVelocity());
        r.linearFactor = FromBt(bt.getLinearFactor());
        r.angularFactor = FromBt(bt.getAngularFactor());
        out.push_back(r);
    }
    return out;
}

// Bullet keeps a manifold while two bounds overlap, even with no contact points in it, so empty
// ones are not counted.
size_t PhysicsWorld::ContactCount() const {
    const btCollisionDispatcher& d = m_impl->dispatcher;
    size_t n = 0;
    for (int i = 0; i < d.getNumManifolds(); ++i)
        if (d.getManifoldByIndexInternal(i)->getNumContacts() > 0) ++n;
    return n;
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
    // When refused, m_record stays null, so a later call tries again.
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

// The object is fetched first because the record is gone after the removal. Marking comes last, so
// that volumes below can find a body further up or become static.
void PhysicsWorld::RemoveBody(detail::BodyRecord*& record) {
    if (!record) return;
    GameObject& o = *record->object;
    m_impl->RemoveBody(record);
    m_impl->MarkSubtree(o);
}

void PhysicsWorld::ApplyBodySettings(detail::BodyRecord& record) { m_impl->ApplySettings(record); }

}  // namespace platform
