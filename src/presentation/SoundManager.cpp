#include "presentation/SoundManager.h"

#include "presentation/UIManager.h"

#include "platform/audio/AudioBackend.h"
#include "platform/store/Store.h"

#include <algorithm>

namespace Halvarin {

bool SoundManager::SFX() const { return platform::Store::Current().GetInt(SFXKey, 1) == 1; }

void SoundManager::SetSFX(bool on) {
    platform::Store::Current().SetInt(SFXKey, on ? 1 : 0);
    if (UIManager* ui = Singleton<UIManager>::Instance()) ui->SetSFX(on);
    if (sfxSource) sfxSource->SetEnabled(on);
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

void SoundManager::Start() {
    SetSFX(SFX());
    platform::AudioBackend::SetMasterGain(static_cast<float>(Volume()) / 100.0f);
}

void SoundManager::Play(const platform::AudioClip& clip) {
    // A switched-off source plays nothing; the setting is left alone.
    if (sfxSource) sfxSource->PlayOneShot(clip, 1.0f);
}

void SoundManager::PlayOneSound(const SoundClip& clip) { Play(clip.audioClip()); }
void SoundManager::Coin() { Play(coinSound); }
void SoundManager::ScrapeS() { Play(ScrapeSound); }
void SoundManager::OnOBstacleHit() { Play(KnifeHit); }
void SoundManager::Win() { Play(winSound); }
void SoundManager::Lost() { Play(lostSound); }

}  // namespace Halvarin
