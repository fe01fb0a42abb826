#pragma once
#include "presentation/SoundClip.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace Halvarin {

/// The sound effects service: one-shot clips on one effects source. The sound setting and the other clips'
/// callers come with the sound step.
class SoundManager : public platform::Component {
public:
    platform::Ref<platform::AudioSource> sfxSource;
    platform::AudioClip coinSound;
    platform::AudioClip ScrapeSound;
    platform::AudioClip winSound;
    platform::AudioClip lostSound;
    platform::AudioClip KnifeHit;
    SoundClip button;
    SoundClip rewarded;

    void Win();
    void Lost();
};

}  // namespace Halvarin
