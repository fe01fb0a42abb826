/*
 * Advances each listed effect, then drops dead or destroyed ones in the same pass, so the list
 * agrees with the flag Advance clears.
 */
#include "platform/render/ParticleSystemUpdater.h"

#include "platform/render/ParticleSystem.h"

namespace platform {

void ParticleSystemUpdater::LateFrame(float dt) {
    for (const Ref<ParticleSystem>& r : m_alive)
        if (ParticleSystem* p = r.Get()) p->Advance(dt);
    std::erase_if(m_alive, [](const Ref<ParticleSystem>& r) { return !r || !r->IsAlive(); });
}

void ParticleSystemUpdater::Add(ParticleSystem& system) { m_alive.emplace_back(&system); }

}  // namespace platform
