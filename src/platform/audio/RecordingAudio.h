#pragma once
#include "platform/audio/AudioBackend.h"

#include <string_view>
#include <vector>

namespace platform {

/// A back end that plays nothing and keeps every request, for headless runs and tests.
class RecordingAudio : public AudioBackend {
public:
    struct PlayedClip {
        AudioClip clip;
        float volume = 1;
        float masterGain = 1;  // the master gain when it was played
    };

    void Play(const AudioClip& clip, float volume) override {
        m_plays.push_back({clip, volume, MasterGain()});
    }

    const std::vector<PlayedClip>& Plays() const { return m_plays; }
    /// How often the clip of that name was played.
    int CountOf(std::string_view clipName) const;
    void Clear() { m_plays.clear(); }

private:
    std::vector<PlayedClip> m_plays;
};

}  // namespace platform
