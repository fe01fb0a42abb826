#include "platform/audio/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace platform {

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudio> a(new SdlAudio());
    // No format changes allowed: SDL converts to the device, and the clips are made in this format.
    if (Mix_OpenAudioDevice(a->m_rate, AUDIO_S16SYS, a->m_channels, 1024, nullptr, 0) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_AllocateChannels(16);
    a->ApplyMasterGain(MasterGain());
    return a;
}

SdlAudio::~SdlAudio() {
    Mix_HaltChannel(-1);
    for (auto& [key, c] : m_chunks) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Play(const AudioClip& clip, float volume) {
    if (clip.IsEmpty() || clip.SampleRate() <= 0) return;
    auto samples = clip.Samples();
    auto it = m_chunks.find(samples.data());
    if (it == m_chunks.end()) {
        Converted c;
        const double step = static_cast<double>(clip.SampleRate()) / m_rate;
        const auto frames = static_cast<size_t>(static_cast<double>(samples.size()) / step);
        c.samples.reserve(frames * m_channels);
        for (size_t f = 0; f < frames; ++f) {
            double at = static_cast<double>(f) * step;
            auto i = static_cast<size_t>(at);
            float a = samples[std::min(i, samples.size() - 1)],
                  b = samples[std::min(i + 1, samples.size() - 1)];
            float v = std::clamp(a + (b - a) * static_cast<float>(at - static_cast<double>(i)), -1.0f, 1.0f);
            auto s = static_cast<int16_t>(std::lround(v * 32767));
            for (int ch = 0; ch < m_channels; ++ch) c.samples.push_back(s);
        }
        c.chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(c.samples.data()),
                                    static_cast<Uint32>(c.samples.size() * sizeof(int16_t)));
        if (!c.chunk) return;
        it = m_chunks.emplace(samples.data(), std::move(c)).first;
        // The vector moved; its buffer did not.
    }
    int channel = Mix_PlayChannel(-1, it->second.chunk, 0);
    if (channel >= 0)
        Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

void SdlAudio::ApplyMasterGain(float gain) {
    Mix_MasterVolume(static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

}  // namespace platform
