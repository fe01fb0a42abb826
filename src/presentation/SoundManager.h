#pragma once
#include "presentation/SoundClip.h"

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"

#include <cstdint>
#include <vector>

namespace Halvarin {

/// The sound effects service: one-shot clips on one effects source, and the player's sound setting, persisted
/// under "SFX" and applied by switching the source on or off. It also plays the sounds of the race (the
/// player's own in full, an AI racer's only near the player's racer and quieter) and the music loops, which
/// follow their own setting under "MUSIC" and sound only while the sound is on too.
class SoundManager : public platform::Component {
public:
    static constexpr const char* SFXKey = "SFX";
    /// The player's volume in percent (0..100, 100 while nothing is stored), the master gain of everything
    /// played; the sound setting mutes on top of it.
    static constexpr const char* VolumeKey = "VOLUME";
    static constexpr int32_t VolumeStep = 10;
    static constexpr const char* MusicKey = "MUSIC";
    /// An AI racer farther than this from the player's racer is not heard.
    static constexpr float kHearing = 9;
    /// The level of an AI racer's sound right beside the player's racer; it falls to 0 at kHearing.
    static constexpr float kNearLevel = 0.45f;
    /// The music's level under the effects.
    static constexpr float kMusicLevel = 0.3f;
    /// Seconds a new place of the player's racer must hold before it is announced, so racers passing to and
    /// fro are not heard at every step.
    static constexpr float kPlaceHold = 1.0f;

    platform::Ref<platform::AudioSource> sfxSource;
    platform::AudioClip coinSound;
    platform::AudioClip ScrapeSound;
    platform::AudioClip winSound;
    platform::AudioClip lostSound;
    platform::AudioClip KnifeHit;
    SoundClip button;
    SoundClip rewarded;
    // The race's sounds, each played by the operation named beside it.
    std::vector<platform::AudioClip> logSounds;  // LogArrived(): one per height of the stack, rising
    platform::AudioClip stepSound;               // StepBuilt()
    platform::AudioClip stairSound;              // StairFinished()
    platform::AudioClip spillSound;              // Spill()
    platform::AudioClip startSound;              // RaceStart()
    platform::AudioClip placeUpSound;            // PlaceChanged(), a place gained
    platform::AudioClip placeDownSound;          // PlaceChanged(), a place lost
    platform::AudioClip finishSound;             // FinishCrossed()
    platform::AudioClip menuMusic;
    platform::AudioClip raceMusic;

    /// True exactly when the stored setting is 1 (1 while nothing is stored).
    bool SFX() const;
    /// Stores 1 or 0, shows the matching sound marker and switches the effects source.
    void SetSFX(bool on);
    void ToggleSFX();
    /// The stored volume, read as 0..100 whatever is stored.
    static int32_t Volume();
    /// Stores `percent` (clamped to 0..100) and sets the master gain to it.
    static void SetVolume(int32_t percent);
    /// True exactly when the stored music setting is 1 (1 while nothing is stored).
    bool Music() const;
    /// Stores 1 or 0, shows the matching music marker and starts or stops the loop.
    void SetMusic(bool on);
    void ToggleMusic();

    /// Applies the stored setting and volume once per application start (the service survives reloads).
    void Start() override;
    /// Follows the player's place in a running race and announces a place gained or lost.
    void Update() override;
    /// The place the race HUD shows the player in (1 for the first), so that what is heard is what is seen.
    void ShowPlace(int place);

    void PlayOneSound(const SoundClip& clip);
    void Coin();
    void ScrapeS();
    void OnOBstacleHit();
    void Win();
    void Lost();

    // The race. `racer` is the racer that did it: the player's own racer is heard in full, any other only
    // near the player's racer (see kHearing).
    void Chop(const platform::Component& racer);
    /// `height` is the stack's top slot after the log arrived: 0 for the first log, higher sounds higher.
    void LogArrived(const platform::Component& racer, int height);
    void StepBuilt(const platform::Component& racer);
    void StairFinished(const platform::Component& racer);
    /// A racer's stack scattering on the ground.
    void Spill(const platform::Component& racer);
    /// A knock-down between two AI racers; one of the player's racer plays OnOBstacleHit().
    void KnockDown(const platform::Component& racer);
    void RaceStart();
    /// The player's racer moved up (`gained`) or down a place.
    void PlaceChanged(bool gained);
    void FinishCrossed();

    // Music: the menus' loop or the race's. Nothing sounds before the player's first tap or click.
    // The start tap and every button's click count as the player's tap.
    void MenuMusic();
    void RaceMusic();

    /// Where an AI racer's sound at `where` is heard from the player's racer at `listener`: 0..kNearLevel.
    static float NearLevel(const platform::Vec3& where, const platform::Vec3& listener);

private:
    void Play(const platform::AudioClip& clip, float scale = 1);
    void PlayBy(const platform::Component& racer, const platform::AudioClip& clip);
    /// Hands the chosen loop, or silence, to the back end as the settings and the first tap allow.
    void ApplyMusic();

    const platform::AudioClip* m_loop = nullptr;  // the chosen loop, null for none
    bool m_heard = false;
    int m_shownPlace = 0;   // the HUD's place, 0 before it has shown one
    int m_place = 0;        // the announced place, 0 outside a race
    int m_newPlace = 0;     // the place the racer is in now
    float m_placeHeld = 0;  // seconds it has held
};

}  // namespace Halvarin
