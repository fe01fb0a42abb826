#include "presentation/SettingsPanel.h"

#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "economy/Shop.h"
#include "economy/SkinHolder.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "presentation/SoundManager.h"

#include "platform/services/Display.h"
#include "platform/store/Store.h"

#include <string>

namespace {

void Show(const platform::Ref<platform::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

/// Writes `value` under `key` unless it is stored already: a reset writes only what it changes.
void Put(platform::Store& store, const std::string& key, int32_t value) {
    if (!store.HasKey(key) || store.GetInt(key, value) != value) store.SetInt(key, value);
}

void Remove(platform::Store& store, const std::string& key) {
    if (store.HasKey(key)) store.DeleteKey(key);
}

}  // namespace

void SettingsPanel::ApplyStoredFullscreen() {
    platform::Display::Current().SetFullscreen(platform::Store::Current().GetInt(FullscreenKey, 0) == 1);
}

void SettingsPanel::RememberFullscreen() {
    platform::Store::Current().SetInt(FullscreenKey, platform::Display::Current().Fullscreen() ? 1 : 0);
}

void SettingsPanel::OnEnable() {
    Show(ResetConfirm, false);
    Show(SettingsCard, true);
    Refresh();
}

void SettingsPanel::Update() {
    const bool full = platform::Display::Current().Fullscreen();
    if (fullscreenOn && fullscreenOn->activeSelf() != full) Refresh();
}

void SettingsPanel::Refresh() {
    const bool full = platform::Display::Current().Fullscreen();
    Show(fullscreenOn, full);
    Show(fullscreenOff, !full);
    const int32_t volume = Halvarin::SoundManager::Volume();
    if (VolumeTxt) VolumeTxt->text = std::to_string(volume) + "%";
    if (VolumeFill) VolumeFill->SetFillAmount(static_cast<float>(volume) / 100.0f);
}

void SettingsPanel::Click() {
    auto* services = Halvarin::ServicesManager::Instance();
    if (Halvarin::SoundManager* sound = services ? services->SoundManager() : nullptr)
        sound->PlayOneSound(sound->button);
}

void SettingsPanel::ToggleFullscreen() {
    platform::Display& display = platform::Display::Current();
    display.SetFullscreen(!display.Fullscreen());
    RememberFullscreen();
    Refresh();
    Click();
}

void SettingsPanel::ChangeVolume(int32_t by) {
    Halvarin::SoundManager::SetVolume(Halvarin::SoundManager::Volume() + by);
    Refresh();
    Click();  // after the change, so the click sounds at the new volume
}

void SettingsPanel::VolumeUp() { ChangeVolume(Halvarin::SoundManager::VolumeStep); }

void SettingsPanel::VolumeDown() { ChangeVolume(-Halvarin::SoundManager::VolumeStep); }

void SettingsPanel::AskReset() {
    Show(SettingsCard, false);
    Show(ResetConfirm, true);
    Click();
}

void SettingsPanel::CancelReset() {
    Show(ResetConfirm, false);
    Show(SettingsCard, true);
    Click();
}

void SettingsPanel::ResetProgress() {
    Click();
    platform::Store& store = platform::Store::Current();
    auto* services = Halvarin::ServicesManager::Instance();
    // Counts still running would write the old total on the labels of the fresh start screen.
    if (RewardCoinManager* transfers = services ? services->RewardCoinManager() : nullptr)
        transfers->StopAllCoroutines();
    {
        // The whole reset is one save: a kill leaves the old progress or the fresh one, never a mix.
        platform::Store::Transaction reset(store);
        if (CoinManager* coins = services ? services->CoinManager() : nullptr)
            coins->ResetCollectedCurrency();
        // Skins first and the level last: a reset cut short leaves a save the game reads as it is.
        Remove(store, Shop::PaidSpinKey);
        if (Shop* shop = Shop::Instance())
            for (const auto& ref : shop->skinH)
                if (const SkinHolder* slot = ref.Get()) {
                    if (slot->ListNr == 1)
                        Put(store, slot->Skin_Name, 1);
                    else
                        Remove(store, slot->Skin_Name);
                }
        Put(store, GameManager::SAVED_SKIN_LAST_SET, 1);
        Put(store, CoinManager::PPK_TOTALCURRENCY, 0);
        Put(store, GameManager::SAVED_LEVEL, 1);
    }
    if (GameManager* gm = GameManager::Instance()) gm->Reload();
}
