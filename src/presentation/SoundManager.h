#pragma once
#include "presentation/SoundClip.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

namespace Halvarin {

/// The sound effects service: one-shot clips on one effects source, and the player's sound setting, persisted
/// under "SFX" and applied by switching the source on or off.
class SoundManager : public platform::Component {
public:
    static constexpr const char* SFXKey = "SFX";

    platform::Ref<platform::AudioSource> sfxSource;
    platform::AudioClip coinSound;
    platform::AudioClip ScrapeSound;
    platform::AudioClip winSound;
    platform::AudioClip lostSound;
    platform::AudioClip KnifeHit;
    SoundClip button;
    SoundClip rewarded;

    /// True exactly when the stored setting is 1 (1 while nothing is stored).
    bool SFX() const;
    /// Stores 1 or 0, shows the matching sound marker and switches the effects source.
    void SetSFX(bool on);
    void ToggleSFX();

    /// Applies the stored setting once per application start (the service survives reloads).
    void Start() override;

    void PlayOneSound(const SoundClip& clip);
    void Coin();
    void ScrapeS();
    void OnOBstacleHit();
    void Win();
    void Lost();

private:
    void Play(const platform::AudioClip& clip);
};

}  // namespace Halvarin
