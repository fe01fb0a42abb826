#pragma once
#include "platform/physics/Collider.h"

namespace platform {

struct BoxColliderDef {
    Vec3 size{1};
    Vec3 center{0};
    bool isTrigger = false;
};

/// A box volume. size and center are in the object's local frame and scale with its lossy scale.
class BoxCollider : public Collider {
public:
    BoxCollider() = default;
    explicit BoxCollider(const BoxColliderDef& def);

    Watched<Vec3> size = Vec3(1);
    Watched<Vec3> center = Vec3(0);

    void Apply(const BoxColliderDef& def);
    Obb WorldBox() const override;
    void LocalBox(Vec3& size, Vec3& center) const override;
};

}  // namespace platform
