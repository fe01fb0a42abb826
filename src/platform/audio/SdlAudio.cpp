#include "platform/audio/SdlAudio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

/// Keeps standard error shut while the audio library looks for a device: the sound systems below SDL print
/// lines of their own about a missing card, and the game's one notice already says what a player needs.
class QuietStandardError {
public:
    QuietStandardError() {
#if defined(__unix__) || defined(__APPLE__)
        std::fflush(stderr);
        m_saved = dup(STDERR_FILENO);
        const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && sink >= 0) dup2(sink, STDERR_FILENO);
        if (sink >= 0) close(sink);
#endif
    }
    ~QuietStandardError() {
#if defined(__unix__) || defined(__APPLE__)
        std::fflush(stderr);
        if (m_saved >= 0) {
            dup2(m_saved, STDERR_FILENO);
            close(m_saved);
        }
#endif
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

}  // namespace

std::unique_ptr<SdlAudio> SdlAudio::Open(std::string& error) {
    const QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no audio: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<SdlAudio> a(new SdlAudio());
    // No format changes allowed: SDL converts to the device, and the mixer writes this format.
    if (Mix_OpenAudioDevice(a->m_rate, AUDIO_S16SYS, a->m_channels, 1024, nullptr, 0) != 0) {
        error = std::string("no audio device: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    a->m_mixer = std::make_unique<Mixer>(a->m_rate);
    // The whole mix is ours: SDL_mixer's own channels stay unused, so nothing is summed after the limiter.
    Mix_AllocateChannels(0);
    a->ApplyMasterGain(MasterGain());
    Mix_HookMusic(&SdlAudio::Fill, a.get());
    return a;
}

SdlAudio::~SdlAudio() {
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::Fill(void* self, uint8_t* stream, int bytes) {
    auto& a = *static_cast<SdlAudio*>(self);
    const auto frames = static_cast<size_t>(bytes) / (sizeof(int16_t) * static_cast<size_t>(a.m_channels));
    a.m_mono.assign(frames, 0.0f);
    if (!a.m_paused) {
        std::lock_guard<std::mutex> hold(a.m_lock);
        a.m_mixer->Render(a.m_mono.data(), frames);
    }
    auto* out = reinterpret_cast<int16_t*>(stream);
    const float gain = a.m_gain.load();  // after the limiter: a gain of at most 1 cannot make it clip
    for (size_t f = 0; f < frames; ++f) {
        const auto s = static_cast<int16_t>(std::lround(std::clamp(a.m_mono[f] * gain, -1.0f, 1.0f) * 32767));
        for (int ch = 0; ch < a.m_channels; ++ch) *out++ = s;
    }
    a.m_framesMixed += frames;
}

void SdlAudio::Play(const AudioClip& clip, float volume) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_mixer->Play(clip, volume);
}

void SdlAudio::PlayMusic(const AudioClip& loop, float volume) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_mixer->PlayMusic(loop, volume);
}

void SdlAudio::ApplyMasterGain(float gain) { m_gain = std::clamp(gain, 0.0f, 1.0f); }

}  // namespace platform
