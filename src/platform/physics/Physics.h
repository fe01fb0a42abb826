#pragma once
#include "platform/core/Math.h"

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace platform {

class Collider;
class Scene;

/// Whether a query sees trigger volumes.
enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
};

/// Process-wide physics settings and scene queries.
class Physics {
public:
    static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

    /// The layer matrix: whether volumes and bodies of layers a and b meet at all (trigger pairs, solid
    /// contacts, racer bodies). Symmetric; every pair meets until told otherwise.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);
    /// Every layer meets every layer again (tests reset between cases).
    static void ResetLayerCollisions();
    /// Bit l set: layer l meets the given layer. Zero for a layer out of range.
    static uint32_t CollisionMaskOf(int layer);
    /// Changes whenever the matrix changes, so worlds know to sort their pairs again.
    static uint64_t LayerMatrixVersion();

    /// A mask with the bits of the named layers; an unknown name is logged and adds nothing.
    static uint32_t LayerMaskOf(std::initializer_list<std::string_view> layerNames);

    /// The nearest volume of a layer in layerMask that the ray enters within maxDistance. Volumes that
    /// contain the origin are not hit.
    static bool Raycast(Scene& scene, const Vec3& origin, const Vec3& direction, float maxDistance,
                        uint32_t layerMask, RaycastHit& hit, QueryTriggers triggers = QueryTriggers::Ignore);
    /// Volumes overlapping the box, in creation order.
    static std::vector<Collider*> OverlapBox(Scene& scene, const Vec3& center, const Vec3& halfExtents,
                                             const Quat& rotation = Quat(1, 0, 0, 0),
                                             uint32_t layerMask = kAllLayers,
                                             QueryTriggers triggers = QueryTriggers::Ignore);
};

}  // namespace platform
