#include "platform/audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr float kLimiterRelease = 0.15f;  // seconds for the limiter to give back most of its reduction
constexpr float kDuckFollow = 0.2f;       // seconds the effects' peak takes to fade from the ducking
constexpr float kDuckLevel = 0.2f;        // effects this loud duck the music fully
constexpr float kDuckAttack = 0.02f;
constexpr float kDuckRelease = 0.3f;
constexpr float kMusicFade = 0.05f;  // seconds of a music change's fade

/// The per-sample factor of an exponential approach that covers most of the way in `seconds`.
float Coefficient(float seconds, int rate) {
    return 1.0f - std::exp(-1.0f / (std::max(seconds, 1e-4f) * static_cast<float>(rate)));
}

}  // namespace

Mixer::Mixer(int sampleRate) : m_rate(std::max(sampleRate, 1)) {}

double Mixer::StepFor(const AudioClip& clip) const {
    return static_cast<double>(clip.SampleRate()) / static_cast<double>(m_rate);
}

void Mixer::Play(const AudioClip& clip, float volume) {
    if (clip.IsEmpty()) return;
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (volume <= 0) return;
    if (m_voices.size() >= kMaxVoices) m_voices.erase(m_voices.begin());
    m_voices.push_back({clip, 0, StepFor(clip), volume});
}

void Mixer::PlayMusic(const AudioClip& loop, float volume) {
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (!loop.IsEmpty() && loop == m_music.clip && m_music.fadingIn) {
        m_music.volume = volume;
        return;
    }
    // The loop playing now fades out from where it is; a new one fades in from its start.
    if (!m_music.clip.IsEmpty() && m_music.fade > 0) {
        m_leaving = m_music;
        m_leaving.fadingIn = false;
    }
    m_music = {};
    if (loop.IsEmpty()) return;
    m_music.clip = loop;
    m_music.step = StepFor(loop);
    m_music.volume = volume;
}

float Mixer::Sample(const AudioClip& clip, double position, bool loop) {
    const auto samples = clip.Samples();
    const size_t n = samples.size();
    if (n == 0) return 0;
    const auto i = static_cast<size_t>(position);
    if (i >= n && !loop) return 0;
    const float frac = static_cast<float>(position - static_cast<double>(i));
    const float a = samples[i % n];
    const size_t j = i + 1;
    const float b = j < n ? samples[j] : (loop ? samples[j % n] : 0.0f);
    return a + (b - a) * frac;
}

void Mixer::Render(float* out, size_t frames) {
    const float release = Coefficient(kLimiterRelease, m_rate);
    const float follow = std::exp(-1.0f / (kDuckFollow * static_cast<float>(m_rate)));
    const float duckAttack = Coefficient(kDuckAttack, m_rate);
    const float duckRelease = Coefficient(kDuckRelease, m_rate);
    const float fadeStep = 1.0f / (kMusicFade * static_cast<float>(m_rate));
    for (size_t f = 0; f < frames; ++f) {
        float effects = 0;
        for (Voice& v : m_voices) {
            effects += v.volume * Sample(v.clip, v.position, false);
            v.position += v.step;
        }
        m_effectsLevel = std::max(std::abs(effects), m_effectsLevel * follow);
        const float duckTarget = 1.0f - (1.0f - kDuckedMusic) * std::min(1.0f, m_effectsLevel / kDuckLevel);
        m_duck += (duckTarget - m_duck) * (duckTarget < m_duck ? duckAttack : duckRelease);

        float music = 0;
        for (Music* m : {&m_music, &m_leaving}) {
            if (m->clip.IsEmpty()) continue;
            m->fade = std::clamp(m->fade + (m->fadingIn ? fadeStep : -fadeStep), 0.0f, 1.0f);
            music += m->volume * m->fade * Sample(m->clip, m->position, true);
            m->position = std::fmod(m->position + m->step, static_cast<double>(m->clip.Samples().size()));
        }
        if (!m_leaving.clip.IsEmpty() && m_leaving.fade <= 0) m_leaving = {};

        const float mixed = effects + music * m_duck;
        const float level = std::abs(mixed);
        const float allowed = level > kCeiling ? kCeiling / level : 1.0f;
        // Down at once, so no sample passes the ceiling; back up smoothly, so the cut is not heard as a
        // click.
        m_gain = allowed < m_gain ? allowed : m_gain + (allowed - m_gain) * release;
        out[f] = std::clamp(mixed * m_gain, -kCeiling, kCeiling);  // the product may round a hair over
    }
    std::erase_if(m_voices,
                  [](const Voice& v) { return v.position >= static_cast<double>(v.clip.Samples().size()); });
    m_frames += frames;
}

}  // namespace platform
