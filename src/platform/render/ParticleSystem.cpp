/*
 * Runs the clock of a particle effect: Play resets it and joins the updater's list, Advance moves
 * it, and the effect passes from emitting to dying out to dead. m_listed mirrors membership in
 * that list, so a restart does not add the effect twice.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/ParticleSystemUpdater.h"

#include <cmath>

namespace platform {

float ParticleSystem::CheckedSeconds(float value, const char* field) const {
    if (std::isfinite(value) && value >= 0) return value;
    Log::Error("particle system on '" + gameObject().name + "': " + field + " is " + std::to_string(value) +
               "; it must be seconds from 0 on, so 0 is used");
    return 0;
}

void ParticleSystem::Play() {
    if (!isActiveAndEnabled() || gameObject().IsDestroying()) return;
    m_playing = true;
    m_alive = true;
    m_time = 0;
    m_emissionEnd = loop ? INFINITY : CheckedSeconds(duration, "duration");
    m_lifetime = CheckedSeconds(startLifetime, "startLifetime");
    ++m_playCount;
    if (!m_listed) {
        m_listed = true;
        scene().System<ParticleSystemUpdater>().Add(*this);
    }
}

void ParticleSystem::Stop() {
    if (!m_playing) return;
    m_playing = false;
    m_emissionEnd = m_time;
}

void ParticleSystem::Advance(float dt) {
    if (!m_alive) {
        m_listed = false;
        return;
    }
    m_time += dt;
    if (m_playing && m_time >= m_emissionEnd) m_playing = false;
    // With a duration of 1 and a lifetime of 2, emission ends at 1 second and the effect dies at
    // 3.
    if (!m_playing && m_time >= m_emissionEnd + m_lifetime) m_alive = false;
    if (!m_alive) m_listed = false;
}

void ParticleSystem::Awake() {
    // Made here rather than at the first Play, which may come from inside another system's frame hook.
    scene().System<ParticleSystemUpdater>();
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    m_playing = false;
    // m_listed stays set; the updater's next pass clears it through Advance and drops the entry.
    m_alive = false;
}

}  // namespace platform
