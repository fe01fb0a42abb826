#pragma once
#include "platform/core/Component.h"
#include "platform/core/Watched.h"
#include "platform/physics/Obb.h"

#include <cstdint>

namespace platform {

namespace detail {
struct VolumeRecord;
}

/// A volume of the physics world. Solid volumes block bodies; a trigger volume and any other volume report
/// each other entering and leaving, each to every component of its own object (switched-off components too,
/// so a report can switch one on), with the other volume as argument. Tag and layer come from the volume's
/// object. A volume moves with the nearest rigid or racer body on its object or above it; without one it is
/// static. A pair reports only when at least one side moves, never between volumes of one object or of one
/// body, and only when the layer matrix lets their layers meet. Switching a volume off or hiding it ends its
/// pairs without a report; switched on again, what it overlaps is reported as entering after the next step.
class Collider : public Component {
public:
    ~Collider() override;

    Watched<bool> isTrigger = false;

    /// The volume in world space as its transform places it now.
    virtual Obb WorldBox() const = 0;
    /// The box in the object's local frame, before the object's scale.
    virtual void LocalBox(Vec3& size, Vec3& center) const = 0;
    /// Creation order of the volume; trigger reports of one step are delivered in this order.
    uint64_t serial() const { return m_serial; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    Collider();

private:
    friend class PhysicsWorld;
    uint64_t m_serial;
    detail::VolumeRecord* m_record = nullptr;  // owned by the world while the volume is in it
};

}  // namespace platform
