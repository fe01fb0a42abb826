/*
 * Keeps the settings and velocities of one simulated body and passes them on to the Bullet body
 * behind m_record while there is one. Without a record the setters only store their values, so a
 * body can be set up before it is enabled. OnEnable hands the component to PhysicsWorld, and
 * OnDisable and the destructor take it out again. The velocity getters prefer Bullet's live value
 * to the stored one.
 */
#include "platform/physics/RigidBody.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <cmath>
#include <string>

namespace platform {

RigidBody::RigidBody(const RigidBodyDef& def) : m_def(def) {
    // Set first because SetMass leaves the old mass in place when it refuses one: a def.mass of -2
    // ends up as 1.
    m_def.mass = 1;
    SetMass(def.mass);
    m_def.constraints = def.constraints & Constraints::FreezeAll;
}

RigidBody::~RigidBody() {
    if (m_record) m_record->world->RemoveBody(m_record);
}

void RigidBody::SetKinematic(bool kinematic) {
    if (m_def.isKinematic == kinematic) return;
    m_def.isKinematic = kinematic;
    if (m_record) m_record->world->ApplyBodySettings(*m_record);
}

void RigidBody::SetUseGravity(bool useGravity) {
    if (m_def.useGravity == useGravity) return;
    m_def.useGravity = useGravity;
    if (m_record) m_record->world->ApplyBodySettings(*m_record);
}

void RigidBody::SetMass(float mass) {
    // Written as !(mass > 0) so that NaN, for which the comparison is false, is refused too;
    // isfinite catches infinity.
    if (!(mass > 0) || !std::isfinite(mass)) {
        Log::Error("RigidBody::SetMass: mass must be a positive finite number, got " + std::to_string(mass) +
                   "; it stays " + std::to_string(m_def.mass));
        return;
    }
    m_def.mass = mass;
    if (m_record) m_record->world->ApplyBodySettings(*m_record);
}

void RigidBody::SetConstraints(Constraints constraints) {
    // Bits outside the six axis flags are dropped.
    m_def.constraints = constraints & Constraints::FreezeAll;
    if (m_record) m_record->world->ApplyBodySettings(*m_record);
}

Vec3 RigidBody::velocity() const {
    if (m_record && m_record->bt) return detail::FromBt(m_record->bt->getLinearVelocity());
    return m_def.velocity;
}

void RigidBody::SetVelocity(const Vec3& velocity) {
    m_def.velocity = velocity;
    if (m_record && m_record->bt && !m_def.isKinematic) {
        m_record->bt->setLinearVelocity(detail::ToBt(velocity));
        // A sleeping Bullet body is not moved by a new velocity until it is woken.
        m_record->bt->activate(true);
    }
}

Vec3 RigidBody::angularVelocity() const {
    if (m_record && m_record->bt) return detail::FromBt(m_record->bt->getAngularVelocity());
    return m_angularVelocity;
}

void RigidBody::SetAngularVelocity(const Vec3& velocity) {
    m_angularVelocity = velocity;
    if (m_record && m_record->bt && !m_def.isKinematic) {
        m_record->bt->setAngularVelocity(detail::ToBt(velocity));
        m_record->bt->activate(true);
    }
}

bool RigidBody::IsSleeping() const {
    return m_record && m_record->bt && m_record->bt->getActivationState() == ISLAND_SLEEPING;
}

void RigidBody::WakeUp() {
    if (m_record && m_record->bt) m_record->bt->activate(true);
}

void RigidBody::OnEnable() { scene().System<PhysicsWorld>().AddBody(*this); }

void RigidBody::OnDisable() {
    if (!m_record) return;
    // Hidden bodies stop; shown again they start at rest unless told otherwise meanwhile.
    m_def.velocity = Vec3(0);
    m_angularVelocity = Vec3(0);
    m_record->world->RemoveBody(m_record);
}

void RigidBody::OnDestroy() { OnDisable(); }

}  // namespace platform
