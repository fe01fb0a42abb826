#pragma once
#include "platform/audio/AudioClip.h"

#include <vector>

namespace Halvarin {
class SoundManager;
}

namespace content {

/// The game's sounds, all made by the synthesiser: the effects and the two music loops.
struct SoundKit {
    platform::AudioClip win, lost, coin, click, rewarded;
    platform::AudioClip chop, knock, step, stair, spill, start, placeUp, placeDown, finish;
    std::vector<platform::AudioClip> logs;  // one per height of the stack, rising
    platform::AudioClip menuMusic, raceMusic;
};

/// Made once per process: the recipes are the game's own, not content.
const SoundKit& Sounds();

/// Gives the sound service its clips.
void GiveSounds(Halvarin::SoundManager& sound, const SoundKit& kit);

}  // namespace content
