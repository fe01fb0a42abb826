#include "presentation/UIManager.h"

#include "level/LevelGenerator.h"
#include "player/Player.h"

#include "ai/Enemy.h"
#include "economy/CoinManager.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"

#include "platform/core/Time.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <string>

::Player* UIManager::Player() const { return player.Get(); }

void UIManager::SetSeason(int season) {
    if (SeasonTxt) SeasonTxt->text = Season + std::to_string(season);
}

void UIManager::SetSeasonCol() {
    if (!levelGenerator) return;
    if (SeasonCol) SeasonCol->color = levelGenerator->SeasonColor;
    if (SeasonColE) SeasonColE->effectColor = levelGenerator->SeasonColorS;
}

void UIManager::Update() {
    if (LevelStarted) timeC += platform::Time::deltaTime();
}

void UIManager::StartGame() {
    if (ifLevelActive) return;
    if (Game) Game->SetActive(true);
    if (Menu) Menu->SetActive(false);
    if (Hud) Hud->SetActive(true);
    AllowToMove();
    if (auto* services = Halvarin::ServicesManager::Instance(); coinText3 && services && services->CoinManager())
        coinText3->text = std::to_string(services->CoinManager()->TotalCurrency());
    curlvl = platform::Store::Current().GetInt(GameManager::SAVED_LEVEL, 0);
    eventParameters3[key3] = curlvl;
    key3 = "level";
    eventValue3 = "level_start";
    auto& analytics = platform::AnalyticsClient::Instance();
    analytics.ReportEvent(eventValue3, eventParameters3);
    analytics.SendNow();
}

void UIManager::AllowToMove() {
    if (JoyStick) JoyStick->SetActive(true);
    ifLevelActive = true;
    if (player) player->StartLevel();
    if (taptostart) taptostart->SetActive(false);
    LevelStarted = true;
    if (levelGenerator) {
        levelGenerator->levelStarted = true;
        // A racer may leave the list during a start step; walk a copy.
        auto racers = levelGenerator->SpawnedEnemies;
        for (auto& e : racers)
            if (e) e->StartLevel();
    }
}

namespace {

/// Writes the stored coin total on `label`; without a currency store the label keeps its text.
void ShowStoredTotal(platform::Label* label) {
    Halvarin::ServicesManager* services = Halvarin::ServicesManager::Instance();
    CoinManager* coins = services ? services->CoinManager() : nullptr;
    if (label && coins) label->text = std::to_string(coins->TotalCurrency());
}

}  // namespace

void UIManager::RefreshCoins() { ShowStoredTotal(coinShopText.Get()); }

void UIManager::RefreshCoinsStart() { ShowStoredTotal(coinText.Get()); }

void UIManager::SetSFX(bool on) {
    if (sfxOff) sfxOff->SetActive(!on);
    if (sfxOn) sfxOn->SetActive(on);
}
