/*
 * Fills a box collider from its definition and derives its world box from the current transform.
 */
#include "platform/physics/BoxCollider.h"

namespace platform {

BoxCollider::BoxCollider(const BoxColliderDef& def) { Apply(def); }

void BoxCollider::Apply(const BoxColliderDef& def) {
    size = def.size;
    center = def.center;
    isTrigger = def.isTrigger;
}

Obb BoxCollider::WorldBox() const {
    const Transform& t = transform();
    // Halved because size is the full extent: 2 under scale 3 gives 3.
    return Obb::FromPose(t.TransformPoint(center), t.rotation(), size.get() * t.lossyScale() * 0.5f);
}

void BoxCollider::LocalBox(Vec3& outSize, Vec3& outCenter) const {
    outSize = size;
    outCenter = center;
}

}  // namespace platform
