#include "platform/anim/AnimatorSystem.h"

#include "platform/anim/Animator.h"

namespace platform {

void AnimatorSystem::LateFrame(float dt) {
    bool dead = false;
    // A clip that shows an object may wake further animators; they join at the end of this pass.
    // NOLINTNEXTLINE(modernize-loop-convert): the list grows during the pass
    for (size_t i = 0; i < m_animators.size(); ++i) {
        Animator* a = m_animators[i].Get();
        if (!a) {
            dead = true;
            continue;
        }
        if (a->isActiveAndEnabled()) a->Advance(dt);
    }
    if (dead) std::erase_if(m_animators, [](const Ref<Animator>& r) { return !r; });
}

void AnimatorSystem::Add(Animator& animator) { m_animators.emplace_back(&animator); }

}  // namespace platform
