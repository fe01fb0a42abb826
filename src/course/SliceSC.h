#pragma once
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"

/// Starts a slicing effect of the content.
class SliceSC : public platform::Component {
public:
    platform::Ref<platform::Animator> anim;

    void CutIT();
};
