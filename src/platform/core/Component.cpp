/*
 * Turns enable changes and coroutine calls on a component into work for its scene, which holds the
 * hook lists and the running sequences.
 */
#include "platform/core/Component.h"

#include "platform/core/Scene.h"

namespace platform {

void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    GameObject& o = *m_gameObject;
    // In a build or on a hidden object only the flag changes; RunAwakeAndEnable reads it when the
    // object wakes.
    if (o.m_inBuild || !o.activeInHierarchy()) return;
    if (enabled) {
        o.scene().RunAwakeAndEnable(*this);
    } else if (m_enableRan) {
        m_enableRan = false;
        OnDisable();
    }
}

void Component::Update() { scene().StopCalling(*this, kUpdateHook); }

void Component::FixedUpdate() { scene().StopCalling(*this, kFixedUpdateHook); }

uint64_t Component::StartCoroutine(Sequence sequence) {
    return scene().Sequences().Start(std::move(sequence), *m_gameObject, this);
}

void Component::StopCoroutine(uint64_t id) {
    if (id != 0) scene().Sequences().Stop(id);
}

void Component::StopAllCoroutines() { scene().Sequences().StopStartedBy(*this); }

}  // namespace platform
