#include "presentation/UIManager.h"

#include "ai/Enemy.h"
#include "economy/CoinManager.h"
#include "economy/RewardCoinManager.h"
#include "economy/Shop.h"
#include "flow/GameManager.h"
#include "flow/ServicesManager.h"
#include "level/LevelGenerator.h"
#include "player/Player.h"
#include "presentation/SoundManager.h"

#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/services/AnalyticsClient.h"
#include "platform/store/Store.h"

#include <string>

namespace {

// Looked up on each call rather than kept, so callers must handle null when the services or their
// coin manager are absent.
CoinManager* Coins() {
    auto* services = Halvarin::ServicesManager::Instance();
    return services ? services->CoinManager() : nullptr;
}

Halvarin::SoundManager* Sound() {
    auto* services = Halvarin::ServicesManager::Instance();
    return services ? services->SoundManager() : nullptr;
}

void SetText(const platform::Ref<platform::Label>& label, const std::string& text) {
    if (label) label->text = text;
}

/// Writes the stored coin total on `label`; without a currency store the label keeps its text.
void ShowStoredTotal(const platform::Ref<platform::Label>& label) {
    if (CoinManager* coins = Coins(); label && coins) label->text = std::to_string(coins->TotalCurrency());
}

void Show(const platform::Ref<platform::GameObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

::Player* UIManager::Player() const { return player.Get(); }

// Unlike ShowStoredTotal, which leaves its label alone, this gives 0 without a currency store, so
// AddCoin can still do its sum.
int32_t UIManager::StoredTotal() const {
    CoinManager* coins = Coins();
    return coins ? coins->TotalCurrency() : 0;
}

int32_t UIManager::SavedLevel() const {
    int32_t stored = platform::Store::Current().GetInt(GameManager::SAVED_LEVEL, 1);
    if (levelGenerator) stored = levelGenerator->PlayableLevel(stored);
    // Levels below 1 must not reach DrawMarkers, which sets no block values for them and would
    // draw with the previous ones.
    return stored < 1 ? 1 : stored;
}

void UIManager::OnEnable() {
    // The handler captures this, so OnDisable has to remove it under the same owner; otherwise the
    // static event would keep a call into a disabled or destroyed object.
    GameManager::OnGameOver.Add(*this, [this](bool playerWon) { GameOver(playerWon); });
}

void UIManager::OnDisable() { GameManager::OnGameOver.Remove(*this); }

void UIManager::Start() {
    Show(StartGameBtn, true);
    ifLevelActive = false;
    curlvl = SavedLevel();
    ShowStoredTotal(coinText);
    SetText(CurrentLevelTxt, level + std::to_string(curlvl));
    DrawMarkers(curlvl);
    const bool soundOn = platform::Store::Current().GetInt(Halvarin::SoundManager::SFXKey, 1) == 1;
    Show(sfxOff, !soundOn);
    Show(sfxOn, soundOn);
    SetMusic(platform::Store::Current().GetInt(Halvarin::SoundManager::MusicKey, 1) == 1);
    if (Halvarin::SoundManager* sound = Sound()) sound->MenuMusic();
}

void UIManager::DrawMarkers(int32_t L) {
    // Blocks of four: three plain levels, then the bonus level with the star. Every level from 4 on, however
    // high, falls in its own block, so level 1000 reads 997, 998, 999 and the star.
    if (L >= 1 && L <= 3) {
        cubeValLvl = L;
        roundednr = 0;
    } else if (L >= 4) {
        // Level 7 gives block 1, position 3 and roundednr 4, so the labels read 5 to 8 and the
        // third is current. Level 8 gives block 2, position 0 and roundednr 8, the level itself.
        cubeVal = L / 4;
        cubeValLvl = L % 4;
        roundednr = 4 * cubeVal;
    }
    enum class Look { Ahead, Passed, Current, Unchanged };
    Look looks[4];
    float fill = 0;
    const int64_t R = roundednr;  // R + 4 and R - 3 stay in range near the largest level
    int64_t first = R + 1;
    switch (cubeValLvl) {
        case 1:
            looks[0] = Look::Current, looks[1] = Look::Ahead, looks[2] = Look::Ahead, fill = 0;
            break;
        case 2:
            looks[0] = Look::Passed, looks[1] = Look::Current, looks[2] = Look::Ahead, fill = 0.4f;
            break;
        case 3:
            looks[0] = Look::Passed, looks[1] = Look::Passed, looks[2] = Look::Current, fill = 0.75f;
            break;
        // Position 0 is the fourth level of a block. Here R is already that level, so the block
        // begins at R - 3: for level 8 that is 5.
        default:
            looks[0] = looks[1] = looks[2] = Look::Passed, fill = 1.0f, first = R - 3;
            break;
    }
    // The bonus marker is recoloured only when its level is the current one; at other positions it
    // keeps the colours it already has.
    looks[3] = cubeValLvl == 0 ? Look::Current : Look::Unchanged;
    const platform::Ref<platform::Label>* labels[4] = {&Cubelvl1, &Cubelvl2, &Cubelvl3, &Cubelvl4};
    const platform::Ref<platform::Image>* cubes[4] = {&Cube1, &Cube2, &Cube3, &Cube4};
    const platform::Ref<platform::DropShadow>* shadows[4] = {&CubeShadow1, &CubeShadow2, &CubeShadow3,
                                                             &CubeShadow4};
    for (int i = 0; i < 4; ++i) {
        // Written before the skip below, so the fourth label gets its number even when its
        // marker's look is left alone.
        SetText(*labels[i], std::to_string(first + i));
        if (looks[i] == Look::Unchanged) continue;
        platform::Image* cube = cubes[i]->Get();
        platform::DropShadow* shadow = shadows[i]->Get();
        if (cube) cube->sprite = NotReachedlvlImg;
        const platform::Color& c = looks[i] == Look::Ahead    ? notreachedlvl
                                   : looks[i] == Look::Passed ? reachedlvl
                                                              : Selectedlvl;
        const platform::Color& s = looks[i] == Look::Ahead    ? notreachedShadowlvl
                                   : looks[i] == Look::Passed ? reachedShadowlvl
                                                              : SelectedShadowlvl;
        if (cube) cube->color = c;
        if (shadow) shadow->effectColor = s;
    }
    if (LevelProgressSlider) LevelProgressSlider->SetFillAmount(fill);
    if (BonuslvlStar) BonuslvlStar->gameObject().SetActive(true);
    // The star stands in for the fourth number, so that label is hidden although the loop has just
    // filled it in.
    if (Cubelvl4) Cubelvl4->gameObject().SetActive(false);
}

void UIManager::SetSeason(int season) { SetText(SeasonTxt, Season + std::to_string(season)); }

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
    Show(Game, true);
    Show(Menu, false);
    Show(Hud, true);
    AllowToMove();
    if (Halvarin::SoundManager* sound = Sound()) sound->RaceStart();
    ShowStoredTotal(coinText3);
    curlvl = SavedLevel();
    eventParameters3[key3] = curlvl;
    key3 = "level";
    eventValue3 = game_event3;
    auto& analytics = platform::AnalyticsClient::Instance();
    analytics.ReportEvent(eventValue3, eventParameters3);
    analytics.SendNow();
}

void UIManager::AllowToMove() {
    Show(JoyStick, true);
    ifLevelActive = true;
    if (player) player->StartLevel();
    Show(taptostart, false);
    LevelStarted = true;
    if (levelGenerator) {
        // Set before the rivals are released, so whatever their start step runs already finds the
        // level marked as started.
        levelGenerator->levelStarted = true;
        // A racer may leave the list during a start step; walk a copy.
        auto racers = levelGenerator->SpawnedEnemies;
        for (auto& e : racers)
            if (e) e->StartLevel();
    }
}

void UIManager::SettingsEnable() {
    Show(Settings, true);
    Show(Menu, false);
    Show(StartGameBtn, false);
    PlayClickButtonSound();
}

void UIManager::SettingsDisable() {
    Show(Settings, false);
    Show(Menu, true);
    Show(StartGameBtn, true);
    PlayClickButtonSound();
}

void UIManager::ShopEnable() {
    // The player's racer is inactive while the shop is open; ShopDisable must switch it back on,
    // or the race would start without it.
    if (player) player->gameObject().SetActive(false);
    Show(ShopView, true);
    Show(AxePreview, true);
    if (shopControler) Show(shopControler->SkinPreview, true);
    Show(Menu, false);
    Show(StartGameBtn, false);
    Show(ShopBackground, true);
    ShowStoredTotal(coinShopText);
    PlayClickButtonSound();
}

void UIManager::ShopDisable() {
    // The start screen's label was last written before the shop opened, so the total is read again
    // in case it has changed.
    RefreshCoinsStart();
    if (player) player->gameObject().SetActive(true);
    Show(AxePreview, false);
    if (player) player->StopMoving();
    if (shopControler) Show(shopControler->SkinPreview, false);
    Show(ShopView, false);
    Show(Menu, true);
    Show(ShopBackground, false);
    Show(StartGameBtn, true);
    PlayClickButtonSound();
}

void UIManager::RefreshCoins() { ShowStoredTotal(coinShopText); }

void UIManager::RefreshCoinsStart() { ShowStoredTotal(coinText); }

void UIManager::ToggleSFX() {
    auto* services = Halvarin::ServicesManager::Instance();
    Halvarin::SoundManager* sound = services ? services->SoundManager() : nullptr;
    // Any stored value other than 1 counts as off and toggles to on, matching how the sound
    // service reads it. That service stores the new value and calls back into SetSFX for the
    // markers; without it only the markers change.
    const bool on = platform::Store::Current().GetInt(Halvarin::SoundManager::SFXKey, 1) != 1;
    if (sound)
        sound->SetSFX(on);
    else
        SetSFX(on);
}

void UIManager::SetSFX(bool value) {
    Show(sfxOff, !value);
    Show(sfxOn, value);
}

void UIManager::SetMusic(bool value) {
    Show(musicOff, !value);
    Show(musicOn, value);
}

void UIManager::PlayClickButtonSound() {
    auto* services = Halvarin::ServicesManager::Instance();
    if (Halvarin::SoundManager* sound = services ? services->SoundManager() : nullptr)
        sound->PlayOneSound(sound->button);
}

void UIManager::GameOver(bool playerWon) {
    EndCollectedCoins();
    ifLevelActive = false;
    LevelStarted = false;
    if (levelGenerator) levelGenerator->levelStarted = false;
    auto& analytics = platform::AnalyticsClient::Instance();
    analytics.SendNow();
    curlvl = SavedLevel();
    SetText(LevelResult, playerWon ? Victory : Failed);
    SetText(LevelResultBtn, playerWon ? VictoryBtn : FailedBtn);
    if (ResultBaner) ResultBaner->color = playerWon ? VictoryColor : LostColor;
    Show(Multiplier, false);
    const std::vector<std::string>& emoji = playerWon ? OnVictoryEmoji : OnLoseEmoji;
    // The draw leaves out the list's last sprite unless it is the only one.
    const int32_t i = platform::Random::Range(0, static_cast<int32_t>(emoji.size()) - 1);
    if (EmojiImg && i >= 0 && i < static_cast<int32_t>(emoji.size())) EmojiImg->sprite = emoji[i];
    key = playerWon ? game_result : game_result2;
    platform::AnalyticsParams finish;
    finish.Set(level2, curlvl);
    finish.Set(result, key);
    finish.Set(time, platform::math::RoundToInt(timeC));
    analytics.ReportEvent(eventValue, finish);
    analytics.SendNow();
    Show(Hud, false);
    Show(EndGameView, true);
    if (Halvarin::SoundManager* sound = Sound()) sound->MenuMusic();
}

void UIManager::EndCollectedCoins() {
    // Shown before the run's score is booked, so this label holds the stored total from before the
    // claim, next to the score in its own label.
    ShowStoredTotal(coinText2);
    const int32_t score = player ? player->Score : 0;
    if (CoinManager* coins = Coins()) coins->AddCollectedCurrency(score);
    SetText(collectedCoinsTxt, std::to_string(score));
}

void UIManager::ClaimCoinsBtn() {
    Show(claimCoinsBtn, false);
    CoinManager* coins = Coins();
    auto* services = Halvarin::ServicesManager::Instance();
    RewardCoinManager* transfers = services ? services->RewardCoinManager() : nullptr;
    if (!coins || !transfers) return;
    const int32_t c = coins->CollectedCurrency();
    // The coins leave the waiting claim and reach the total in one save.
    platform::Store::Transaction booking;
    if (c == 0) {
        rewy = 0;
        transfers->StartCoroutine(transfers->CRRewardingTotalCoins(0, 0.3f));
    } else if (c > 0) {
        rewy = c;
        transfers->StartCoroutine(transfers->CRRewardingTotalCoins(c, 0.3f));
        transfers->StartCoroutine(transfers->CRRemoveCollectedCoins(0.3f));
    }
}

void UIManager::PlayerMoneyAdd() {
    // Counts at once, while the label follows after the wait in AddCoin. The count feeds only the
    // HUD label and is not stored here.
    PlayerMoney += 1;
    StartCoroutine(AddCoin());
}

platform::Sequence UIManager::AddCoin() {
    co_await platform::Wait{0.6f};
    // Both numbers are read after the wait: with 100 stored, three calls within 0.6 seconds make
    // the first sequence to wake write 103 already. The 64-bit sum cannot overflow near the
    // largest total.
    SetText(coinText3, std::to_string(static_cast<int64_t>(StoredTotal()) + PlayerMoney));
}
