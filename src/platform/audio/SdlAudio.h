#pragma once
#include "platform/audio/AudioBackend.h"
#include "platform/audio/Mixer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

/// The audio device through SDL2_mixer, fed by our own mixer: one-shots overlap, the music loops under them,
/// and the limiter keeps the sum from clipping.
class SdlAudio : public AudioBackend {
public:
    /// Opens the device; null with a message in `error` when there is none (the game then plays muted).
    static std::unique_ptr<SdlAudio> Open(std::string& error);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void Play(const AudioClip& clip, float volume) override;
    void PlayMusic(const AudioClip& loop, float volume) override;

    /// While paused the device gets silence and every sound waits where it is, to go on when resumed.
    void SetPaused(bool paused) { m_paused = paused; }

    /// Sample frames handed to the device so far: a play now starts at about this place in its stream.
    uint64_t FramesMixed() const { return m_framesMixed.load(); }
    int sampleRate() const { return m_rate; }
    int channels() const { return m_channels; }

protected:
    /// The player's volume over the whole mix, also on what is sounding now.
    void ApplyMasterGain(float gain) override;

private:
    SdlAudio() = default;
    static void Fill(void* self, uint8_t* stream, int bytes);

    int m_rate = 44100;
    int m_channels = 2;
    std::mutex m_lock;  // the mixer is shared with the device's thread
    std::unique_ptr<Mixer> m_mixer;
    std::vector<float> m_mono;
    std::atomic<uint64_t> m_framesMixed{0};
    std::atomic<bool> m_paused{false};
    std::atomic<float> m_gain{1};  // the master gain, read by the device's thread
};

}  // namespace platform
