#pragma once
#include "platform/audio/AudioClip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

/// Mixes the one-shots and the music loop into one mono stream at a fixed rate. The effects and the music
/// are summed in floats; the music is ducked while effects sound, and a limiter holds every output sample
/// at or below `kCeiling`, so a burst of overlapping one-shots gets quieter instead of clipping. Not
/// thread-safe: the owner serialises the calls.
class Mixer {
public:
    /// The highest output level, a little under full scale.
    static constexpr float kCeiling = 0.89f;
    /// One-shots sounding at once; a play beyond that takes the place of the oldest.
    static constexpr size_t kMaxVoices = 32;
    /// How far the music falls while effects are loud (0.45 = to 45 %).
    static constexpr float kDuckedMusic = 0.45f;

    explicit Mixer(int sampleRate);

    /// Starts a one-shot at the next rendered sample. `volume` in 0..1.
    void Play(const AudioClip& clip, float volume);
    /// Loops `loop` from its start, after a short fade from the music playing now; the same clip again only
    /// changes its volume. An empty clip fades the music out.
    void PlayMusic(const AudioClip& loop, float volume);

    /// Writes the next `frames` samples.
    void Render(float* out, size_t frames);

    int sampleRate() const { return m_rate; }
    /// Samples rendered since the mixer was made: where the next play starts in the stream.
    uint64_t framesRendered() const { return m_frames; }
    size_t voicesSounding() const { return m_voices.size(); }

private:
    struct Voice {
        AudioClip clip;
        double position = 0;  // in the clip's samples
        double step = 1;      // clip samples per output sample
        float volume = 1;
    };
    struct Music {
        AudioClip clip;
        double position = 0;
        double step = 1;
        float volume = 0;
        float fade = 0;  // 0..1, towards `fadingIn` ? 1 : 0
        bool fadingIn = true;
    };
    static float Sample(const AudioClip& clip, double position, bool loop);
    double StepFor(const AudioClip& clip) const;

    int m_rate;
    std::vector<Voice> m_voices;
    Music m_music;
    Music m_leaving;           // the loop fading out after a change
    float m_gain = 1;          // the limiter's gain
    float m_effectsLevel = 0;  // followed peak of the effects, which ducks the music
    float m_duck = 1;
    uint64_t m_frames = 0;
};

}  // namespace platform
