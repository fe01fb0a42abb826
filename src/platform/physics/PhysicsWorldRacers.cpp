// The racer mover. When a racer's transform has changed since the last step, the change counts as a
// placement, not a move, when the body has not been placed yet, Teleport was called, the height changed (by
// more than 1e-4), or the horizontal distance is longer than the body's placeDistance. A placement puts the
// body where the transform says without sweeping there, with no vertical speed and not grounded, and pushes
// it out of any solid it overlaps; it settles from there. Anything else is a move: swept horizontally from
// where the body stood, up ledges to stepHeight and along walls, then down onto the ground or into a fall.
#include "platform/physics/CharacterBody.h"
#include "platform/physics/PhysicsWorldImpl.h"

#include <algorithm>
#include <optional>

namespace platform {

using namespace detail;

namespace {

constexpr float kGroundNormalY = 0.05f;  // a surface that faces up at all can be stood on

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

}  // namespace

void PhysicsWorld::Impl::StepRacers(float dt) {
    for (const auto& owned : bodies)
        if (owned->kind == BodyKind::Character) StepRacer(*owned, dt);
}

void PhysicsWorld::Impl::StepRacer(BodyRecord& b, float dt) {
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

const std::vector<btCollisionObject*>& PhysicsWorld::Impl::SolidsAround(BodyRecord& b, uint32_t mask,
                                                                        const btVector3& mn,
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
        solidBroadphase.aabbTest(nearby.min, nearby.max, nearby);
        nearby.valid = true;
    }
    return nearby.objects;
}

bool PhysicsWorld::Impl::Upright(const btMatrix3x3& m, detail::UprightBox& box) {
    if (m[0][1] != 0 || m[1][0] != 0 || m[1][1] != 1 || m[1][2] != 0 || m[2][1] != 0) return false;
    box.axisX = {m[0][0], m[2][0]};
    box.axisZ = {m[0][2], m[2][2]};
    return true;
}

bool PhysicsWorld::Impl::UprightShape(const btCollisionShape* shape, const btTransform& pose,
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

bool PhysicsWorld::Impl::Sweep(BodyRecord& b, uint32_t mask, const btVector3& from, const btVector3& to,
                               float& distance, btVector3& normal, btVector3* point) {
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
    // The earliest hit so far wins; a later or equal one leaves it.
    auto keep = [&](float fraction, const Vec3& hitNormal, const Vec3& hitPoint) {
        if (!(fraction < closest)) return;
        closest = fraction;
        bestNormal = hitNormal;
        bestPoint = hitPoint;
        any = true;
    };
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
            if (detail::SweepUpright(capsule, start, end, box, hit))
                keep(hit.fraction, hit.normal, hit.point);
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
                    if (detail::SweepUpright(capsule, start, end, box, hit))
                        keep(hit.fraction, hit.normal, hit.point);
                }
                continue;
            }
        }
        if (!general) general.emplace(from, to, b.bt.get(), mask, mn0, mx0);
        general->m_closestHitFraction = closest;
        btCollisionWorld::objectQuerySingle(b.sweepShape.get(), a, z, obj, shape, pose, *general, 0);
        keep(general->m_closestHitFraction, FromBt(general->m_hitNormalWorld),
             FromBt(general->m_hitPointWorld));
    }
    if (owner.m_sweepHook) {
        RacerSweep seen{start, end, capsule.radius, capsule.halfCore, mask, RacerKey(b), any, closest};
        owner.m_sweepHook(owner.m_sweepContext, seen);
    }
    if (!any) return false;
    distance = closest * length;
    normal = ToBt(bestNormal);
    if (point) *point = ToBt(bestPoint);
    return true;
}

float PhysicsWorld::Impl::Cast(BodyRecord& b, uint32_t mask, const btVector3& pos, const btVector3& dir,
                               float distance, float skin, bool& hit, btVector3& normal, btVector3* point) {
    float at;
    hit = Sweep(b, mask, pos, pos + dir * (distance + skin), at, normal, point);
    return hit ? std::min(distance, at - skin) : distance;
}

float PhysicsWorld::Impl::Slide(BodyRecord& b, uint32_t mask, btVector3& pos, btVector3 move, float skin,
                                bool& blocked) {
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

void PhysicsWorld::Impl::Recover(BodyRecord& b, uint32_t mask, btVector3& pos) {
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

}  // namespace platform
