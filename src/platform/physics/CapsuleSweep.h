#pragma once
// Sweeps of a racer's upright capsule. Only the physics sources and their tests include this.
#include "platform/core/Math.h"

namespace platform::detail {

/// An upright capsule: the vertical segment of half length halfCore about its centre, grown by radius.
struct UprightCapsule {
    float halfCore = 0;
    float radius = 0;
};

/// A box turned about y only: centre, the world xz directions of its local x and z axes, and the half extents
/// of the box with its corners and edges rounded by rounding (Bullet's margin). An upright capsule is such a
/// box too: half extents (r, halfCore + r, r) rounded by r.
struct UprightBox {
    Vec3 center{0};
    Vec2 axisX{1, 0}, axisZ{0, 1};
    Vec3 halfExtents{0};
    float rounding = 0;
};

// A hit counts only where the surface faces against the motion by at least this cosine; surfaces it moves
// along or away from (the floor under a sideways move) do not stop it.
constexpr float kFacingHit = -0.01f;

struct SweepHit {
    float fraction = 1;  // of the way from the start to the end
    Vec3 normal{0};      // the surface's, facing the capsule
    Vec3 point{0};       // on the surface
};

/// Where the capsule, moved in a straight line from `from` to `to` (centres), first touches the box, as the
/// world counts a hit (see kFacingHit): a capsule already touching the box hits it at once when it moves into
/// it.
bool SweepUpright(const UprightCapsule& capsule, const Vec3& from, const Vec3& to, const UprightBox& box,
                  SweepHit& hit);

/// The same question answered by Bullet's general convex cast, for a box turned any way. Its answer stops up
/// to a millimetre short of the contact.
bool SweepGeneral(const UprightCapsule& capsule, const Vec3& from, const Vec3& to, const Vec3& boxCenter,
                  const Quat& boxRotation, const Vec3& halfExtents, float rounding, SweepHit& hit);

}  // namespace platform::detail
