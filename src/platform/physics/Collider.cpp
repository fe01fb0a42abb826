/*
 * Enters a collider into its scene's physics world when enabled and takes it out when disabled or
 * destroyed.
 */
#include "platform/physics/Collider.h"

#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

namespace platform {
namespace {
// Shared by colliders of all scenes, so serials give one creation order across the process.
uint64_t g_nextSerial = 1;
}

Collider::Collider() : m_serial(g_nextSerial++) {}

Collider::~Collider() {
    if (m_record)
        if (auto* world = scene().FindSystem<PhysicsWorld>()) world->RemoveVolume(*this);
}

void Collider::OnEnable() { scene().System<PhysicsWorld>().AddVolume(*this); }

void Collider::OnDisable() {
    if (m_record)
        if (auto* world = scene().FindSystem<PhysicsWorld>()) world->RemoveVolume(*this);
}

void Collider::OnDestroy() { OnDisable(); }

}  // namespace platform
