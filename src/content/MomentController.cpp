/*
 * Builds a two-state animator controller from a MomentDef: the trigger leads from whatever state
 * is playing into the showing state, and an exit time leads back to the resting state, which is
 * also the default.
 */
#include "content/MomentController.h"

namespace content {

std::shared_ptr<const platform::AnimatorController> MomentController(const MomentDef& d) {
    using namespace platform;
    auto c = std::make_shared<AnimatorController>();
    c->name = d.name;
    c->parameters = {{d.trigger, AnimatorParameterType::Trigger, false}};
    AnimationClip show;
    show.name = d.showState;
    show.tracks.push_back({d.path, AnimatedProperty::Active, {{0, Vec3(1)}, {d.seconds, Vec3(0)}}});
    for (const AnimationTrack& t : d.extra) show.tracks.push_back(t);
    // The way back is taken as the moment ends, before its last key would apply: the resting state hides the
    // child itself.
    AnimationClip rest;
    rest.name = d.restState;
    rest.tracks.push_back({d.path, AnimatedProperty::Active, {{0, Vec3(0)}}});
    c->clips = {show, rest};
    AnimatorLayer layer;
    layer.states = {{d.restState, d.restState, ""}, {d.showState, d.showState, d.pose}};
    layer.defaultState = d.restState;
    AnimatorTransition begin;
    begin.fromAnyState = true;
    begin.to = d.showState;
    // Allows a trigger during the moment to start the showing state over, so the full time runs
    // again.
    begin.canTransitionToSelf = true;
    begin.conditions = {{d.trigger, AnimatorConditionMode::Trigger}};
    AnimatorTransition end;
    end.from = d.showState;
    end.to = d.restState;
    // The same time as the show clip's last key: with 1 second, the child is active from 0 and the
    // state is left at 1.
    end.exitTime = d.seconds;
    layer.transitions = {begin, end};
    c->layers.push_back(layer);
    return c;
}

}  // namespace content
