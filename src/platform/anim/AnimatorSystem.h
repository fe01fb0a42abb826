#pragma once
#include "platform/core/Scene.h"

#include <vector>

namespace platform {

class Animator;

/// Updates the animators of a scene once per frame, after Update and the frame's sequences, in the order they
/// were created. Animators that are switched off or hidden are skipped.
class AnimatorSystem : public SceneSystem {
public:
    explicit AnimatorSystem(Scene&) {}

    void LateFrame(float dt) override;
    void Add(Animator& animator);

private:
    std::vector<Ref<Animator>> m_animators;
};

}  // namespace platform
