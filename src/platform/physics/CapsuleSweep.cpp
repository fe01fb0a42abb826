#include "platform/physics/CapsuleSweep.h"

#include "platform/physics/PhysicsInternal.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform::detail {
namespace {

// The capsule's centre segment against the box stretched by the segment's half length along y is the point
// p0 + t * d against that box grown by the two roundings: a ray against a rounded box, in the box's frame.

// Earliest t in [0, 1] at which p0 + t * d comes within r of s; below zero when it never does.
float SphereEntry(const Vec3& p0, const Vec3& d, const Vec3& s, float r) {
    Vec3 m = p0 - s;
    float c = glm::dot(m, m) - r * r;
    if (c <= 0) return 0;
    float b = glm::dot(m, d);
    float a = glm::dot(d, d);
    if (b >= 0 || a <= 0) return -1;
    float disc = b * b - a * c;
    if (disc < 0) return -1;
    float t = (-b - std::sqrt(disc)) / a;
    return t <= 1 ? std::max(t, 0.0f) : -1;
}

// The same for the edge along axis k through corner (its k coordinate unused), from -ek to ek.
float EdgeEntry(const Vec3& p0, const Vec3& d, int k, const Vec3& corner, float ek, float r) {
    int i = (k + 1) % 3, j = (k + 2) % 3;
    float ui = p0[i] - corner[i], uj = p0[j] - corner[j];
    float a = d[i] * d[i] + d[j] * d[j];
    if (a > 0) {
        float b = ui * d[i] + uj * d[j];
        float c = ui * ui + uj * uj - r * r;
        float disc = b * b - a * c;
        if (c > 0 && disc >= 0) {
            float t = (-b - std::sqrt(disc)) / a;
            // Entering the side of the edge's capsule first: nothing of it is met earlier.
            if (t >= 0 && t <= 1 && std::fabs(p0[k] + d[k] * t) <= ek) return t;
        }
    }
    float best = -1;
    for (float end : {-ek, ek}) {
        Vec3 s = corner;
        s[k] = end;
        float t = SphereEntry(p0, d, s, r);
        if (t >= 0 && (best < 0 || t < best)) best = t;
    }
    return best;
}

}  // namespace

bool SweepUpright(const UprightCapsule& capsule, const Vec3& from, const Vec3& to, const UprightBox& box,
                  SweepHit& hit) {
    auto toLocal = [&](const Vec3& w) {
        return Vec3(w.x * box.axisX.x + w.z * box.axisX.y, w.y, w.x * box.axisZ.x + w.z * box.axisZ.y);
    };
    auto toWorld = [&](const Vec3& l) {
        return Vec3(l.x * box.axisX.x + l.z * box.axisZ.x, l.y, l.x * box.axisX.y + l.z * box.axisZ.y);
    };
    Vec3 p0 = toLocal(from - box.center);
    Vec3 d = toLocal(to - from);
    float length = glm::length(d);
    if (!(length > 0)) return false;
    Vec3 core = glm::max(box.halfExtents - Vec3(box.rounding), Vec3(0));
    Vec3 e = core + Vec3(0, capsule.halfCore, 0);
    float r = box.rounding + capsule.radius;

    float t = 0;
    Vec3 n{0};
    Vec3 start = glm::clamp(p0, -e, e);
    Vec3 off = p0 - start;
    float d2 = glm::dot(off, off);
    if (d2 <= r * r) {
        if (d2 > 0) {
            n = off / std::sqrt(d2);
        } else {
            // Deep inside: out through the nearest face.
            int axis = 0;
            float least = std::numeric_limits<float>::infinity();
            for (int i = 0; i < 3; ++i)
                if (e[i] - std::fabs(p0[i]) < least) {
                    least = e[i] - std::fabs(p0[i]);
                    axis = i;
                }
            n[axis] = p0[axis] < 0 ? -1.0f : 1.0f;
        }
    } else {
        // Slabs of the box grown by r; where the ray enters them says which feature it may meet.
        float tEnter = 0, tExit = 1;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            float lo = -e[i] - r, hi = e[i] + r;
            if (d[i] == 0) {
                if (p0[i] < lo || p0[i] > hi) return false;
                continue;
            }
            float t1 = (lo - p0[i]) / d[i], t2 = (hi - p0[i]) / d[i];
            if (t1 > t2) std::swap(t1, t2);
            if (t1 > tEnter) {
                tEnter = t1;
                axis = i;
            }
            tExit = std::min(tExit, t2);
            if (tEnter > tExit) return false;
        }
        Vec3 q = p0 + d * tEnter;
        int outside = 0, inside = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(q[i]) > e[i])
                ++outside;
            else
                inside = i;
        }
        if (outside <= 1) {
            t = tEnter;
            if (axis >= 0)
                n[axis] = d[axis] < 0 ? 1.0f : -1.0f;  // a face
            else
                n = off / std::sqrt(d2);  // within rounding of touching at the start
        } else {
            // An edge, or the three edges of a corner.
            Vec3 corner;
            for (int i = 0; i < 3; ++i) corner[i] = q[i] < 0 ? -e[i] : e[i];
            t = -1;
            for (int k = 0; k < 3; ++k) {
                if (outside == 2 && k != inside) continue;
                float tk = EdgeEntry(p0, d, k, corner, e[k], r);
                if (tk >= 0 && (t < 0 || tk < t)) t = tk;
            }
            if (t < 0) return false;
            Vec3 at = p0 + d * t;
            Vec3 o = at - glm::clamp(at, -e, e);
            float len = glm::length(o);
            if (!(len > 0)) return false;
            n = o / len;
        }
    }
    if (glm::dot(n, d) > kFacingHit * length) return false;

    Vec3 at = p0 + d * t;
    Vec3 onCore = glm::clamp(at, -e, e);
    onCore.y = std::clamp(at.y, -core.y, core.y);
    hit.fraction = t;
    hit.normal = toWorld(n);
    hit.point = box.center + toWorld(onCore + n * box.rounding);
    return true;
}

namespace {

struct FacingCallback : btCollisionWorld::ClosestConvexResultCallback {
    FacingCallback(const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), m_dir((to - from).normalized()) {}

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        if (result.m_hitNormalLocal.dot(m_dir) > kFacingHit) return m_closestHitFraction;
        return ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
    }

    btVector3 m_dir;
};

}  // namespace

bool SweepGeneral(const UprightCapsule& capsule, const Vec3& from, const Vec3& to, const Vec3& boxCenter,
                  const Quat& boxRotation, const Vec3& halfExtents, float rounding, SweepHit& hit) {
    btCapsuleShape cast(capsule.radius, 2 * capsule.halfCore);
    btBoxShape shape(ToBt(halfExtents));
    shape.setMargin(rounding);
    btCollisionObject object;
    object.setCollisionShape(&shape);
    object.setWorldTransform(btTransform(ToBt(boxRotation), ToBt(boxCenter)));
    btTransform a(btQuaternion::getIdentity(), ToBt(from)), z(btQuaternion::getIdentity(), ToBt(to));
    FacingCallback cb(ToBt(from), ToBt(to));
    btCollisionWorld::objectQuerySingle(&cast, a, z, &object, &shape, object.getWorldTransform(), cb, 0);
    if (!cb.hasHit()) return false;
    hit.fraction = cb.m_closestHitFraction;
    hit.normal = FromBt(cb.m_hitNormalWorld);
    hit.point = FromBt(cb.m_hitPointWorld);
    return true;
}

}  // namespace platform::detail
