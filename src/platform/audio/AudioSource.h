#pragma once
#include "platform/audio/AudioClip.h"
#include "platform/core/Component.h"

namespace platform {

/// An effects source: plays one-shot clips on the current audio back end. One-shots overlap and never
/// cut off earlier ones. While the component is switched off or its object is hidden, plays produce nothing.
class AudioSource : public Component {
public:
    /// Scales every one-shot of this source; the product with a one-shot's scale is held to 0..1.
    float volume = 1;
    bool mute = false;

    void PlayOneShot(const AudioClip& clip, float volumeScale = 1);

private:
    bool m_emptyClipReported = false;
};

}  // namespace platform
