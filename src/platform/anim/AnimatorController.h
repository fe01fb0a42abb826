#pragma once
#include "platform/anim/AnimationClip.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AnimatorParameterType { Trigger, Bool };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Trigger;
    bool defaultBool = false;  // a bool takes it again whenever the controller restarts
};

enum class AnimatorConditionMode {
    Trigger,  // the trigger is set; taking the transition clears it
    True,     // the bool is true
    False,    // the bool is false
};

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::Trigger;
};

struct AnimatorTransition {
    /// Taken from whatever state the layer is in; `from` stays empty then.
    bool fromAnyState = false;
    std::string from;
    std::string to;
    /// All must hold.
    std::vector<AnimatorCondition> conditions;
    /// Seconds of cross-fade; the current state reads as the source until it has finished.
    float duration = 0;
    /// Seconds spent in the source state before the transition may be taken.
    std::optional<float> exitTime;
    /// Any-state transitions only: may restart the state the layer is already in.
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    /// A clip of the controller, by name; empty for a state that moves nothing.
    std::string clip;
    /// The procedural pose the renderer draws in this state ("run", "chop", "fall", "dance").
    std::string pose;
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    std::vector<AnimatorState> states;
    /// Empty: the first state.
    std::string defaultState;
    /// Tried in order each update, the any-state ones before those of the current state.
    std::vector<AnimatorTransition> transitions;
};

/// A state machine definition shared by the animators that play it. Plain data; content files fill it.
/// Later layers write over earlier ones where their clips drive the same property.
struct AnimatorController {
    std::string name;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
    std::vector<AnimationClip> clips;

    const AnimationClip* FindClip(std::string_view clipName) const;
    const AnimatorParameter* FindParameter(std::string_view parameterName) const;
    /// What makes the controller unusable, one message per problem naming the part; empty when it is fine.
    std::vector<std::string> Validate() const;
};

}  // namespace platform
