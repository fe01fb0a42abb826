#pragma once
#include "presentation/SoundClip.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"

#include <cstdint>

namespace Halvarin {

/// The sound effects service: one-shot clips on one effects source, and the player's sound setting, persisted
/// under "SFX" and applied by switching the source on or off.
class SoundManager : public platform::Component {
public:
    static constexpr const char* SFXKey = "SFX";
    /// The player's volume in percent (0..100, 100 while nothing is stored), the master gain of everything
    /// played; the sound setting mutes on top of it.
    static constexpr const char* VolumeKey = "VOLUME";
    static constexpr int32_t VolumeStep = 10;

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
    /// The stored volume, read as 0..100 whatever is stored.
    static int32_t Volume();
    /// Stores `percent` (clamped to 0..100) and sets the master gain to it.
    static void SetVolume(int32_t percent);

    /// Applies the stored setting and volume once per application start (the service survives reloads).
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
