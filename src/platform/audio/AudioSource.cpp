#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {

void AudioSource::PlayOneShot(const AudioClip& clip, float volumeScale) {
    if (!isActiveAndEnabled() || mute) return;
    if (clip.IsEmpty()) {
        // A missing clip is a content mistake; say so once instead of at every play.
        if (!m_emptyClipReported)
            std::fprintf(stderr, "stackwood: the audio source on '%s' was asked to play an empty clip '%s'\n",
                         gameObject().name.c_str(), clip.Name().c_str());
        m_emptyClipReported = true;
        return;
    }
    float level = volume * volumeScale;
    level = std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
    AudioBackend::Current().Play(clip, level);
}

}  // namespace platform
