#pragma once
#include "platform/anim/AnimatorController.h"

#include <memory>
#include <string>
#include <vector>

namespace content {

/// A controller whose trigger shows one child object for a moment, from the start on every trigger, and keeps
/// it hidden the rest of the time (a praise pop-up, the shop's refusal hint).
struct MomentDef {
    std::string name;
    std::string trigger;
    std::string path;                             // the child shown, below the animator's object
    std::string restState;                        // the default state, in which the child stays hidden
    std::string showState;                        // the state that shows it
    std::string pose;                             // the renderer's pose while it shows
    float seconds = 1;                            // how long it shows
    std::vector<platform::AnimationTrack> extra;  // played alongside while it shows
};

std::shared_ptr<const platform::AnimatorController> MomentController(const MomentDef& d);

}  // namespace content
