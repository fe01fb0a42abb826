#pragma once
#include "platform/core/Scene.h"

#include <cstddef>
#include <vector>

namespace platform {

class ParticleSystem;

/// Moves the clocks of the particle effects that are alive, once per frame after the animators. Idle effects
/// are not in its list and cost nothing.
class ParticleSystemUpdater : public SceneSystem {
public:
    explicit ParticleSystemUpdater(Scene&) {}

    int Order() const override { return 10; }
    void LateFrame(float dt) override;
    void Add(ParticleSystem& system);
    /// The effects whose clocks it moves now.
    size_t Moving() const { return m_alive.size(); }

private:
    std::vector<Ref<ParticleSystem>> m_alive;
};

}  // namespace platform
