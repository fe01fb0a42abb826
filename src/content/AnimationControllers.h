#pragma once
#include "content/Content.h"

#include "platform/anim/AnimatorController.h"

#include <cstddef>
#include <string>

namespace content {

// The game's animation controllers are built here in code: their states, transitions and clips follow the
// game's rules (trigger names, exit times), while content/ gives the numbers they use (log holder pieces,
// drop pieces and radius).

/// The racers' controller: idle, run, chop, hit, Finish and Defeat on the triggers of the same names.
platform::AnimatorController RacerController();
/// A tree's top part: falls on "Hit", grows back on "Respawn".
platform::AnimatorController TreeController();
/// Pieces shown at their places in the tree and tumbling out and down to the ground.
platform::AnimatorController HolderController(const TreeKindDef& kind, size_t holder);
/// The drop set scattering from the racer's back onto the ground around it.
platform::AnimatorController DropController(const RacerDef& r, const std::string& name);

}  // namespace content
