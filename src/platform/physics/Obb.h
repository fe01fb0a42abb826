#pragma once
#include "platform/core/Math.h"

namespace platform {

/// An oriented box in world space: centre, three unit axes and the half extent along each.
struct Obb {
    Vec3 center{0};
    Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 halfExtents{0};

    static Obb FromPose(const Vec3& center, const Quat& rotation, const Vec3& halfExtents);
    /// The world-axis bounds enclosing the box.
    void Bounds(Vec3& min, Vec3& max) const;
    bool Contains(const Vec3& point) const;
};

/// Separating-axis test on the 15 axes of two boxes. Boxes count as overlapping only when they sink into each
/// other by more than tolerance, so boxes that merely touch stay apart despite rounding.
bool ObbOverlap(const Obb& a, const Obb& b, float tolerance = 1e-4f);
/// The same answer from the full test on all 15 axes; ObbOverlap takes a shorter way for boxes turned about
/// y.
bool ObbOverlapSat(const Obb& a, const Obb& b, float tolerance = 1e-4f);

/// Where a ray (unit direction) first enters the box within maxDistance. A ray that starts inside the box
/// does not hit it.
bool ObbRaycast(const Obb& box, const Vec3& origin, const Vec3& direction, float maxDistance, float& distance,
                Vec3& normal);

}  // namespace platform
