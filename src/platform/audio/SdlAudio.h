#pragma once
#include "platform/audio/AudioBackend.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Mix_Chunk;

namespace platform {

/// One-shots on the audio device through SDL2_mixer: each play takes a free mixer channel, so plays overlap.
/// Clips are converted to the device's format on their first play.
class SdlAudio : public AudioBackend {
public:
    /// Opens the device; null with a message in `error` when there is none (the game then plays muted).
    static std::unique_ptr<SdlAudio> Open(std::string& error);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void Play(const AudioClip& clip, float volume) override;

protected:
    /// Mixer's master volume over every channel, also on what is sounding now.
    void ApplyMasterGain(float gain) override;

private:
    SdlAudio() = default;
    struct Converted {
        std::vector<int16_t> samples;
        Mix_Chunk* chunk = nullptr;
    };
    std::map<const float*, Converted> m_chunks;  // by the clip's shared samples
    int m_rate = 44100;
    int m_channels = 2;
};

}  // namespace platform
