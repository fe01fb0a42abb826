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
    void PlayMusic(const AudioClip& loop, float volume) override { m_music = {loop, volume}; }

    const std::vector<PlayedClip>& Plays() const { return m_plays; }
    /// How often the clip of that name was played.
    int CountOf(std::string_view clipName) const;
    /// The music loop asked for last (an empty clip when stopped) and its volume.
    const PlayedClip& Music() const { return m_music; }
    void Clear() {
        m_plays.clear();
        m_music = {};
    }

private:
    std::vector<PlayedClip> m_plays;
    PlayedClip m_music;
};

}  // namespace platform
