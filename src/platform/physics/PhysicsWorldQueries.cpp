// Ray and box queries against the volumes, answered after the world is brought up to date with the scene.
#include "platform/physics/PhysicsWorldImpl.h"

#include <algorithm>

namespace platform {

using namespace detail;

namespace {

// Both queries work in two stages: the volume broadphase offers candidates by their bounds, then
// an exact test against each candidate's oriented box decides. The ray keeps just its nearest hit
// while candidates arrive; the box query collects them first, then sorts, filters and tests. Layer
// mask and trigger choice are applied to each volume before the costlier exact test.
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
            // A zero component gets a large finite inverse instead of a division by zero.
            // Direction (0, -1, 0) gives signs 0, 1, 0, which tell Bullet which bounds corner the
            // ray reaches first on each axis.
            m_rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
        }
        // Stays at full reach after a hit, so nearer or equally distant volumes met later still
        // get compared.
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

}  // namespace

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, QueryTriggers triggers) {
    Impl& w = *m_impl;
    w.Sync();
    w.UpdateBounds();
    // Unit length makes the hit distance a world distance; the direction passed in must not be
    // zero.
    Vec3 dir = glm::normalize(direction);
    // The cap keeps the end point finite: with an infinite distance, a zero direction component
    // would turn it into NaN.
    float reach = std::min(maxDistance, 1e6f);
    RayCallback cb(origin, dir, reach, layerMask, triggers == QueryTriggers::Collide);
    w.volumeBroadphase.rayTest(ToBt(origin), ToBt(origin + dir * reach), cb);
    // On a miss the caller's hit is left untouched.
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
    // The upright bounds of a turned box are larger than the box: half extents of 1 turned 45
    // degrees about y reach about 1.41 in x and z. ObbOverlap below drops the extra candidates.
    box.Bounds(mn, mx);
    QueryBoxCallback cb;
    w.volumeBroadphase.aabbTest(ToBt(mn), ToBt(mx), cb);
    // Oldest volume first, so the result order does not follow the tree's layout.
    std::sort(cb.found.begin(), cb.found.end(),
              [](const VolumeRecord* a, const VolumeRecord* b) { return a->serial < b->serial; });
    std::vector<Collider*> out;
    for (VolumeRecord* v : cb.found) {
        if (!((layerMask >> v->layer) & 1u) || (v->trigger && triggers == QueryTriggers::Ignore)) continue;
        if (ObbOverlap(box, v->obb)) out.push_back(v->collider);
    }
    return out;
}

}  // namespace platform
