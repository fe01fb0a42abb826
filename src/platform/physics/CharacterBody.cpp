/*
 * Connects a racer's component to the physics world. Enabling it registers a body there, and
 * disabling, destroying or destructing it takes the body out again. m_record is set exactly while
 * the component has a body in the world, and the removal itself clears it, so repeated removals do
 * nothing. New settings must pass one shared check before they replace the old ones.
 */
#include "platform/physics/CharacterBody.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsInternal.h"
#include "platform/physics/PhysicsWorld.h"

#include <cmath>
#include <string>

namespace platform {
namespace {

bool Finite(float v) { return std::isfinite(v); }

}  // namespace

CharacterBody::CharacterBody(const CharacterBodyDef& def) {
    if (Validate(def, nullptr)) m_def = def;
}

CharacterBody::~CharacterBody() {
    if (m_record) m_record->world->RemoveBody(m_record);
}

// The checks form a chain, so only the first problem is logged. With radius 0.3 the height may be
// exactly 0.6, but skinWidth must stay below 0.15.
bool CharacterBody::Validate(const CharacterBodyDef& d, const GameObject* owner) {
    std::string problem;
    if (!Finite(d.radius) || !(d.radius > 0))
        problem = "radius must be above zero";
    else if (!Finite(d.height) || d.height < 2 * d.radius)
        problem = "height must be at least twice the radius";
    else if (!Finite(d.stepHeight) || d.stepHeight < 0)
        problem = "stepHeight must not be negative";
    else if (!Finite(d.skinWidth) || d.skinWidth < 0 || d.skinWidth >= d.radius * 0.5f)
        problem = "skinWidth must lie in 0 .. half the radius";
    else if (!Finite(d.maxFallSpeed) || !(d.maxFallSpeed > 0))
        problem = "maxFallSpeed must be above zero";
    else if (!Finite(d.placeDistance) || !(d.placeDistance > 0))
        problem = "placeDistance must be above zero";
    else if (!Finite(d.center.x) || !Finite(d.center.y) || !Finite(d.center.z))
        problem = "center must be finite";
    if (problem.empty()) return true;
    std::string who = owner ? " on '" + owner->name + "'" : "";
    Log::Error("CharacterBody" + who + ": " + problem + "; the previous settings stay");
    return false;
}

void CharacterBody::SetDef(const CharacterBodyDef& def) {
    if (!Validate(def, m_record ? m_record->object : nullptr)) return;
    m_def = def;
    if (m_record) {
        // A new capsule: leave the world and come back with it where the body stands now.
        PhysicsWorld* world = m_record->world;
        // RemoveBody nulls m_record through its reference. That is why world was read out
        // beforehand, and why AddBody does not return early as if the body were still registered.
        world->RemoveBody(m_record);
        world->AddBody(*this);
    }
}

void CharacterBody::Teleport(const Vec3& position) {
    transform().SetPosition(position);
    // The transform has already moved at this point; only the flag waits for the step.
    m_teleportPending = true;
}

void CharacterBody::OnEnable() { scene().System<PhysicsWorld>().AddBody(*this); }

void CharacterBody::OnDisable() {
    if (m_record) m_record->world->RemoveBody(m_record);
    m_grounded = false;
    m_verticalSpeed = 0;
}

void CharacterBody::OnDestroy() { OnDisable(); }

}  // namespace platform
