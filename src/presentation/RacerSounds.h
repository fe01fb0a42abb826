#pragma once
#include "platform/anim/Animator.h"
#include "platform/core/Component.h"

/// Sits on a racer beside its animator and turns the animation events of its clips into the sound service's
/// plays: "ScrapeS", the axe's blow of the chop swing, is the player's ScrapeS() or an AI racer's chop heard
/// near the player.
class RacerSounds : public platform::Component, public platform::AnimationEventReceiver {
public:
    void OnAnimationEvent(std::string_view function) override;
};
