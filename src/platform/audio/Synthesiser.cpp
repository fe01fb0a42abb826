/*
 * Turns numeric descriptions of sounds into sample buffers, computed one sample at a time.
 * RecipeProblem reports limits a recipe breaks, while Synthesise does not call it and pulls values
 * into range itself, so either can be used alone. SynthesiseSequence renders each note through
 * Synthesise at a common rate and adds the results into one circular buffer. No state outlives a
 * call.
 */
#include "platform/audio/Synthesiser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <sstream>
#include <vector>

namespace platform {
namespace {

// NaN needs its own test because std::clamp would pass it through, and it would then reach the
// sample count and the phase.
float InRange(float value, float min, float max, float fallback) {
    return std::isnan(value) ? fallback : std::clamp(value, min, max);
}

std::string OutOfRange(const char* field, float value, float min, float max, const char* unit) {
    std::ostringstream message;
    message << field << " must be between " << min << " and " << max << unit << ", not " << value;
    return message.str();
}

bool Within(float value, float min, float max) { return value >= min && value <= max; }

float Wave(Waveform waveform, double phase) {
    double s = std::sin(phase);
    switch (waveform) {
        case Waveform::Sine:
            return static_cast<float>(s);
        case Waveform::Square:
            return s >= 0 ? 1.0f : -1.0f;
        case Waveform::Triangle:
            // asin folds the sine back into straight ramps between -pi/2 and pi/2, and the factor
            // scales them to -1..1: phase pi/2 gives 1, phase pi gives 0.
            return static_cast<float>(std::asin(s) * 2 / std::numbers::pi);
    }
    return 0;
}

}  // namespace

std::string RecipeProblem(const ClipRecipe& r) {
    if (r.name.empty()) return "name must not be empty";
    // Written as a negated range test so that NaN fails it too. Duration comes first because it is
    // the upper limit for attack and release below.
    if (!(r.duration > 0 && r.duration <= kMaxClipSeconds))
        return OutOfRange("duration", r.duration, 0, kMaxClipSeconds, " seconds (and above 0)");
    if (!Within(r.frequency, 0, kMaxClipFrequency))
        return OutOfRange("frequency", r.frequency, 0, kMaxClipFrequency, " Hz");
    // A negative value means no glide and passes. NaN also slips past this comparison, hence the
    // separate test that follows.
    if (r.endFrequency >= 0 && !Within(r.endFrequency, 0, kMaxClipFrequency))
        return OutOfRange("endFrequency", r.endFrequency, 0, kMaxClipFrequency, " Hz");
    if (std::isnan(r.endFrequency)) return "endFrequency must be a number";
    if (!Within(r.attack, 0, r.duration)) return OutOfRange("attack", r.attack, 0, r.duration, " seconds");
    if (!Within(r.release, 0, r.duration)) return OutOfRange("release", r.release, 0, r.duration, " seconds");
    if (!Within(r.noise, 0, 1)) return OutOfRange("noise", r.noise, 0, 1, "");
    if (!Within(r.volume, 0, 1)) return OutOfRange("volume", r.volume, 0, 1, "");
    if (!Within(r.decay, 0, kMaxClipSeconds))
        return OutOfRange("decay", r.decay, 0, kMaxClipSeconds, " seconds");
    return {};
}

AudioClip Synthesise(const ClipRecipe& recipe, int sampleRate) {
    sampleRate = std::max(sampleRate, 1);
    // A tone above half the sample rate would alias to a wrong pitch: at 8000 Hz the cap is 4000,
    // at 44100 it is 20000.
    const float nyquist = std::min(kMaxClipFrequency, static_cast<float>(sampleRate) / 2.0f);
    const float duration = InRange(recipe.duration, 0, kMaxClipSeconds, 0);
    const float startPitch = InRange(recipe.frequency, 0, nyquist, 0);
    const float endPitch =
        recipe.endFrequency >= 0 ? InRange(recipe.endFrequency, 0, nyquist, startPitch) : startPitch;
    const float noise = InRange(recipe.noise, 0, 1, 0);
    const float volume = InRange(recipe.volume, 0, 1, 0);
    const float decay = InRange(recipe.decay, 0, kMaxClipSeconds, 0);
    float attack = InRange(recipe.attack, 0, duration, 0);
    float release = InRange(recipe.release, 0, duration, 0);
    // Shrinks both fades in proportion so they meet without overlapping: 0.1 s each in a 0.1 s
    // clip become 0.05 s each.
    if (attack + release > duration) {
        float scale = duration / (attack + release);
        attack *= scale;
        release *= scale;
    }

    const auto count = static_cast<std::size_t>(std::lround(duration * static_cast<float>(sampleRate)));
    std::vector<float> samples(count);
    double phase = 0;
    std::uint32_t state = 0x9e3779b9u;  // xorshift32: the game's shared random source stays untouched
    for (std::size_t i = 0; i < count; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(sampleRate);
        const float progress = duration > 0 ? t / duration : 0;
        const float pitch = startPitch + (endPitch - startPitch) * progress;

        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // Maps the 32-bit state onto about -1..1, the same span as the tone.
        const float hiss = static_cast<float>(state) / 2147483648.0f - 1.0f;
        const float tone = Wave(recipe.waveform, phase);
        // Adding up the phase step by step keeps the wave continuous while the pitch glides. The
        // wrap to one turn keeps the phase small and precise.
        phase = std::fmod(phase + 2 * std::numbers::pi * pitch / sampleRate, 2 * std::numbers::pi);

        float envelope = 1;
        if (attack > 0 && t < attack) envelope = t / attack;
        const float remaining = duration - t;
        if (release > 0 && remaining < release) envelope = std::min(envelope, remaining / release);
        // Multiplies the fades instead of replacing them, so the fade out still applies. One decay
        // time after the attack the factor is exp(-1), about 0.37.
        if (decay > 0 && t > attack) envelope *= std::exp(-(t - attack) / decay);

        samples[i] = std::clamp(volume * envelope * ((1 - noise) * tone + noise * hiss), -1.0f, 1.0f);
    }
    return AudioClip(recipe.name, sampleRate, std::move(samples));
}

AudioClip SynthesiseSequence(const std::string& name, float length, const std::vector<SequenceNote>& notes,
                             int sampleRate) {
    sampleRate = std::max(sampleRate, 1);
    length = InRange(length, 0, kMaxClipSeconds * 6, 0);
    const auto count = static_cast<std::size_t>(std::lround(length * static_cast<float>(sampleRate)));
    std::vector<float> mix(count);
    // Must return before the loop, where the index is taken modulo count.
    if (count == 0) return AudioClip(name, sampleRate, std::move(mix));
    for (const SequenceNote& note : notes) {
        // The negated test also skips a NaN start.
        if (!(note.start >= 0 && note.start < length)) continue;
        const AudioClip one = Synthesise(note.recipe, sampleRate);
        const auto at = static_cast<std::size_t>(std::lround(note.start * static_cast<float>(sampleRate)));
        const auto samples = one.Samples();
        // With a 2 s clip at 44100 Hz, a 0.5 s note at 1.9 s puts 4410 samples at the end and the
        // other 17640 at the start. The modulo also covers a start that rounds up to count.
        for (std::size_t i = 0; i < samples.size(); ++i) mix[(at + i) % count] += samples[i];
    }
    // Clamped only after every note is in, so the order of the notes does not decide what gets
    // cut.
    for (float& s : mix) s = std::clamp(s, -1.0f, 1.0f);
    return AudioClip(name, sampleRate, std::move(mix));
}

}  // namespace platform
