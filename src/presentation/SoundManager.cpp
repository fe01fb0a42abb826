#include "presentation/SoundManager.h"

#include "flow/GameManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/UIManager.h"

#include "platform/audio/AudioBackend.h"
#include "platform/core/Time.h"
#include "platform/store/Store.h"

#include <algorithm>

namespace Halvarin {
bool SoundManager::SFX() const { return platform::Store::Current().GetInt(SFXKey, 1) == 1; }

void SoundManager::SetSFX(bool on) {
    platform::Store::Current().SetInt(SFXKey, on ? 1 : 0);
    if (UIManager* ui = Singleton<UIManager>::Instance()) ui->SetSFX(on);
    if (sfxSource) sfxSource->SetEnabled(on);
    ApplyMusic();
}

void SoundManager::ToggleSFX() { SetSFX(!SFX()); }

int32_t SoundManager::Volume() {
    return std::clamp(platform::Store::Current().GetInt(VolumeKey, 100), 0, 100);
}

void SoundManager::SetVolume(int32_t percent) {
    percent = std::clamp(percent, 0, 100);
    platform::Store::Current().SetInt(VolumeKey, percent);
    platform::AudioBackend::SetMasterGain(static_cast<float>(percent) / 100.0f);
}

bool SoundManager::Music() const { return platform::Store::Current().GetInt(MusicKey, 1) == 1; }

void SoundManager::SetMusic(bool on) {
    platform::Store::Current().SetInt(MusicKey, on ? 1 : 0);
    if (UIManager* ui = Singleton<UIManager>::Instance()) ui->SetMusic(on);
    ApplyMusic();
}

void SoundManager::ToggleMusic() { SetMusic(!Music()); }

void SoundManager::Start() {
    SetSFX(SFX());
    platform::AudioBackend::SetMasterGain(static_cast<float>(Volume()) / 100.0f);
}

void SoundManager::Update() {
    GameManager* gm = Singleton<GameManager>::Instance();
    const Player* player = gm ? gm->player.Get() : nullptr;
    const LevelGenerator* generator = gm ? gm->LevelGenerator() : nullptr;
    if (!player || !generator || !generator->levelStarted || player->Ended) {
        m_place = m_shownPlace = 0;
        return;
    }
    const int place = m_shownPlace;
    if (place == 0) return;  // no standing shown yet
    if (m_place == 0) {
        // The place at the start is where the race begins from, not a change.
        m_place = m_newPlace = place;
        m_placeHeld = 0;
        return;
    }
    if (place != m_newPlace) {
        m_newPlace = place;
        m_placeHeld = 0;
        return;
    }
    m_placeHeld += platform::Time::deltaTime();
    if (m_newPlace != m_place && m_placeHeld >= kPlaceHold) {
        PlaceChanged(m_newPlace < m_place);
        m_place = m_newPlace;
    }
}

void SoundManager::ShowPlace(int place) { m_shownPlace = place; }

void SoundManager::Play(const platform::AudioClip& clip, float scale) {
    // A switched-off source plays nothing; the setting is left alone.
    if (sfxSource) sfxSource->PlayOneShot(clip, scale);
}

void SoundManager::PlayOneSound(const SoundClip& clip) {
    if (&clip == &button) m_heard = true;
    Play(clip.audioClip());
    ApplyMusic();
}
void SoundManager::Coin() { Play(coinSound); }
void SoundManager::ScrapeS() { Play(ScrapeSound); }
void SoundManager::OnOBstacleHit() { Play(KnifeHit); }
void SoundManager::Win() { Play(winSound); }
void SoundManager::Lost() { Play(lostSound); }

float SoundManager::NearLevel(const platform::Vec3& where, const platform::Vec3& listener) {
    const float distance = glm::length(where - listener);
    if (!(distance < kHearing)) return 0;
    const float closeness = 1 - distance / kHearing;
    return kNearLevel * closeness * closeness;
}

void SoundManager::PlayBy(const platform::Component& racer, const platform::AudioClip& clip) {
    GameManager* gm = Singleton<GameManager>::Instance();
    const Player* player = gm ? gm->player.Get() : nullptr;
    if (!player) return;
    if (&racer.gameObject() == &player->gameObject()) {
        Play(clip);
        return;
    }
    const float level = NearLevel(racer.transform().position(), player->transform().position());
    if (level > 0) Play(clip, level);
}

void SoundManager::Chop(const platform::Component& racer) {
    GameManager* gm = Singleton<GameManager>::Instance();
    const Player* player = gm ? gm->player.Get() : nullptr;
    if (player && &racer.gameObject() == &player->gameObject())
        ScrapeS();
    else
        PlayBy(racer, ScrapeSound);
}

void SoundManager::LogArrived(const platform::Component& racer, int height) {
    if (logSounds.empty()) return;
    const auto top = static_cast<int>(logSounds.size()) - 1;
    PlayBy(racer, logSounds[static_cast<size_t>(std::clamp(height, 0, top))]);
}

void SoundManager::StepBuilt(const platform::Component& racer) { PlayBy(racer, stepSound); }
void SoundManager::StairFinished(const platform::Component& racer) { PlayBy(racer, stairSound); }
void SoundManager::Spill(const platform::Component& racer) { PlayBy(racer, spillSound); }
void SoundManager::KnockDown(const platform::Component& racer) { PlayBy(racer, KnifeHit); }

void SoundManager::RaceStart() {
    m_heard = true;
    Play(startSound);
    RaceMusic();
}

void SoundManager::PlaceChanged(bool gained) { Play(gained ? placeUpSound : placeDownSound); }
void SoundManager::FinishCrossed() { Play(finishSound); }

void SoundManager::MenuMusic() {
    m_loop = &menuMusic;
    ApplyMusic();
}

void SoundManager::RaceMusic() {
    m_loop = &raceMusic;
    ApplyMusic();
}

void SoundManager::ApplyMusic() {
    const platform::AudioSource* source = sfxSource.Get();
    const bool audible =
        m_heard && m_loop && source && source->isActiveAndEnabled() && !source->mute && SFX() && Music();
    // The source's volume covers the music too, so one gain sets the level of everything.
    platform::AudioBackend::Current().PlayMusic(
        audible ? *m_loop : platform::AudioClip(),
        audible ? kMusicLevel * std::clamp(source->volume, 0.0f, 1.0f) : 0);
}

}  // namespace Halvarin
