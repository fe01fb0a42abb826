#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace platform {

namespace detail {
struct BodyRecord;
}

struct CharacterBodyDef {
    float radius = 0.3f;
    float height = 1.0f;       // whole capsule, at least twice the radius
    Vec3 center{0, 0.5f, 0};   // capsule centre from the object's origin, in world axes (not turned)
    float stepHeight = 0.25f;  // highest ledge it walks up onto
    bool useGravity = true;
    float maxFallSpeed = 30.0f;  // world units per second
    float skinWidth = 0.01f;     // gap kept to solids while sweeping, below half the radius
    float placeDistance = 1.0f;  // a move by code longer than this within one step is a placement, not a walk
};

/// The upright capsule body of a racer. The racer's own code moves it by setting its position (x and z) on
/// every physics step; the step then sweeps the capsule from where it stood to there: it rises onto ledges up
/// to stepHeight, slides along anything higher, stands on solids, falls when nothing is below and never sinks
/// into solids. A change of height made by code, a move longer than placeDistance within one step, or
/// Teleport places it without sweeping (it settles from there). It meets static and kinematic solids and
/// other racer bodies as the layer matrix allows and pushes dynamic bodies aside. Its volumes (the trigger
/// children) move with it; the capsule itself is not a volume and reports nothing.
class CharacterBody : public Component {
public:
    CharacterBody() = default;
    explicit CharacterBody(const CharacterBodyDef& def);
    ~CharacterBody() override;

    const CharacterBodyDef& def() const { return m_def; }
    /// A definition with a size that is not positive, a height below the diameter, a negative step height or
    /// a skin of half the radius or more is logged and ignored.
    void SetDef(const CharacterBodyDef& def);
    void SetUseGravity(bool useGravity) { m_def.useGravity = useGravity; }

    /// Standing on a solid after the last step.
    bool isGrounded() const { return m_grounded; }
    /// World units per second along y after the last step; negative while falling.
    float verticalSpeed() const { return m_verticalSpeed; }
    /// Puts the body at position at the next step without sweeping there.
    void Teleport(const Vec3& position);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    static bool Validate(const CharacterBodyDef& def, const GameObject* owner);

    CharacterBodyDef m_def;
    bool m_teleportPending = false;
    bool m_grounded = false;
    float m_verticalSpeed = 0;
    detail::BodyRecord* m_record = nullptr;
};

}  // namespace platform
