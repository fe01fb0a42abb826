#pragma once
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <cstdint>

namespace platform {

namespace detail {
struct BodyRecord;
}

/// Axes a rigid body may not move along or turn about, in world axes.
enum class Constraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr Constraints operator|(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr Constraints operator&(Constraints a, Constraints b) {
    return static_cast<Constraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr Constraints operator~(Constraints a) {
    return static_cast<Constraints>(~static_cast<uint32_t>(a) &
                                    static_cast<uint32_t>(Constraints::FreezeAll));
}
constexpr bool HasAny(Constraints set, Constraints bits) { return (set & bits) != Constraints::None; }

struct RigidBodyDef {
    float mass = 1;  // kilograms, above zero
    bool isKinematic = false;
    bool useGravity = true;
    Constraints constraints = Constraints::None;
    Vec3 velocity{0};  // world units per second
};

/// A simulated body. The solid box volumes on its object and below it (down to the next body) are its shape;
/// its trigger volumes move with it. Setting the object's position or rotation by code moves the body before
/// the next physics step. A kinematic body stays where it is put; a dynamic one falls (unless gravity is
/// off), is pushed by contacts, writes its pose back after each step and sleeps when it comes to rest.
class RigidBody : public Component {
public:
    RigidBody() = default;
    /// A definition with a mass that is not a positive finite number is logged and gets mass 1.
    explicit RigidBody(const RigidBodyDef& def);
    ~RigidBody() override;

    bool isKinematic() const { return m_def.isKinematic; }
    void SetKinematic(bool kinematic);
    bool useGravity() const { return m_def.useGravity; }
    void SetUseGravity(bool useGravity);
    float mass() const { return m_def.mass; }
    /// A mass that is not a positive finite number is logged and ignored.
    void SetMass(float mass);
    Constraints constraints() const { return m_def.constraints; }
    void SetConstraints(Constraints constraints);
    Vec3 velocity() const;
    void SetVelocity(const Vec3& velocity);
    /// Radians per second about world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(const Vec3& velocity);

    /// At rest and left out of the simulation until something touches or moves it.
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    RigidBodyDef m_def;
    Vec3 m_angularVelocity{0};
    detail::BodyRecord* m_record = nullptr;
};

}  // namespace platform
