#pragma once
#include "platform/audio/AudioClip.h"

#include <string>
#include <vector>

namespace platform {

enum class Waveform { Sine, Square, Triangle };

/// How to make one sound effect: a tone that may glide to a second pitch, mixed with noise, shaped by
/// a linear fade in and fade out. Times in seconds, pitches in Hz, levels in 0..1.
struct ClipRecipe {
    std::string name;
    Waveform waveform = Waveform::Sine;
    float frequency = 440;
    float endFrequency = -1;  // pitch reached at the end; below 0 keeps `frequency`
    float duration = 0.2f;
    float attack = 0.005f;
    float release = 0.05f;
    float noise = 0;  // 0 pure tone .. 1 pure noise
    float volume = 0.8f;
    /// Seconds for the level to fall to about a third after the fade in, like a struck or plucked thing;
    /// 0 holds the level until the fade out.
    float decay = 0;
};

/// One note of a sequence: a recipe started at `start` seconds.
struct SequenceNote {
    float start = 0;
    ClipRecipe recipe;
};

inline constexpr int kSynthSampleRate = 44100;
inline constexpr float kMaxClipSeconds = 10;
inline constexpr float kMaxClipFrequency = 20000;

/// The first limit the recipe breaks, as a message naming the field; empty when it is fine.
std::string RecipeProblem(const ClipRecipe& recipe);

/// Renders the recipe. Out-of-range values are pulled into range, so the result is always playable;
/// the noise comes from its own fixed-seed generator, so a recipe always gives the same samples.
AudioClip Synthesise(const ClipRecipe& recipe, int sampleRate = kSynthSampleRate);

/// Renders the notes into one clip of `length` seconds. A note that runs past the end wraps round to the
/// start, so the clip loops without a seam; notes starting outside 0..length are left out.
AudioClip SynthesiseSequence(const std::string& name, float length, const std::vector<SequenceNote>& notes,
                             int sampleRate = kSynthSampleRate);

}  // namespace platform
