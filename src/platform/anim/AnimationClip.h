#pragma once
#include "platform/core/Math.h"

#include <string>
#include <vector>

namespace platform {

/// What a track of a clip drives on its object.
enum class AnimatedProperty {
    LocalPosition,
    /// Degrees, interpolated per angle, so that keys 0 and 270 turn three quarters of the way round.
    LocalEulerAngles,
    LocalScale,
    /// Shown when a key's value.x is at least 0.5; a key holds until the next one.
    Active,
};

struct AnimationKey {
    float time = 0;  // seconds from the start of the clip
    Vec3 value{0};
};

/// The keys of one property of one object. The object is found by its path of child names below the
/// animator's object ("Logs/Log3"); an empty path is the animator's own object.
struct AnimationTrack {
    std::string path;
    AnimatedProperty property = AnimatedProperty::LocalPosition;
    std::vector<AnimationKey> keys;  // in time order

    /// Linear between keys (a step for Active); before the first key the first, after the last the last.
    Vec3 Sample(float time) const;
};

/// A moment of a clip that calls a function of the animated object: the animator hands `function` to every
/// component of its object that receives animation events, once each time the clip's playback reaches `time`.
struct AnimationEvent {
    float time = 0;  // seconds from the start of the clip
    std::string function;
};

/// Keyframed movement, turning, scaling and showing of real objects below an animator.
struct AnimationClip {
    std::string name;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events = {};  // in time order; a looping clip has none

    /// Seconds up to the last key of any track or the last event.
    float Length() const;
    /// What makes the clip unusable, one message per problem; empty when it is fine.
    std::vector<std::string> Validate() const;
};

}  // namespace platform
