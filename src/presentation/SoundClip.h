#pragma once
#include "platform/audio/AudioClip.h"

namespace Halvarin {

/// One clip, listed in the sound service's content.
class SoundClip {
public:
    SoundClip() = default;
    explicit SoundClip(platform::AudioClip clip) : m_audioClip(std::move(clip)) {}
    const platform::AudioClip& audioClip() const { return m_audioClip; }

private:
    platform::AudioClip m_audioClip;
};

}  // namespace Halvarin
